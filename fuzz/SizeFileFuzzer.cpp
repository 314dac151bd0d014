#include "FuzzEnvironment.h"

// Any bytes as the editor size file: the size that loads is within the editor's bounds, and a
// file that does not load leaves the size as it was.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& processor = fuzzing::processor();
    fuzzing::writeFile (processor.getEditorSizeFile(), data, size);

    processor.storedEditorWidth = 1234;
    processor.storedEditorHeight = 567;

    if (processor.loadStoredEditorSize())
    {
        fuzzing::require (processor.storedEditorWidth >= editorSize::minimumWidth && processor.storedEditorWidth <= editorSize::maximumWidth);
        fuzzing::require (processor.storedEditorHeight >= editorSize::minimumHeight && processor.storedEditorHeight <= editorSize::maximumHeight);
    }
    else
    {
        fuzzing::require (processor.storedEditorWidth == 1234 && processor.storedEditorHeight == 567);
    }

    return 0;
}
