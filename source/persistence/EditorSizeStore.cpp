/*
 * Reads and writes the editor size file. writeSizeFile limits the size and hands the JSON text to
 * the durable replace. loadStoredEditorSize reads the file back, turning each member into a
 * bounded int through dimensionFromJson.
 */
#include "DocumentReading.h"
#include "DurableFile.h"
#include "PluginProcessor.h"
#include "StorageLocations.h"

#include <cmath>
#include <limits>

namespace editorSize
{
int dimensionFromJson (const juce::var& value)
{
    double number = 0.0;

    // Other var kinds (bool, array, object) leave number at 0.
    if (value.isInt() || value.isInt64())
        number = (double) static_cast<juce::int64> (value);
    else if (value.isDouble())
        number = static_cast<double> (value);
    else if (value.isString())
        number = (double) documentReading::leadingInteger (value.toString());

    if (std::isnan (number))
        return 0;

    constexpr auto intLimit = (double) std::numeric_limits<int>::max();
    // Clamping before the cast keeps it defined: 1e12 becomes 2147483647, which clampWidth then
    // lowers to 1536.
    return (int) std::trunc (juce::jlimit (-intLimit, intLimit, number));
}

juce::String sizeFileText (int width, int height)
{
    auto* size = new juce::DynamicObject();
    const juce::var document (size);
    size->setProperty ("width", width);
    size->setProperty ("height", height);
    // True asks for the one-line form.
    return juce::JSON::toString (document, true);
}

bool writeSizeFile (const juce::File& sizeFile, int width, int height)
{
    if (! durableFile::createFolder (sizeFile.getParentDirectory()))
        return false;

    return durableFile::replaceWithText (sizeFile, sizeFileText (clampWidth (width), clampHeight (height))).wasOk();
}
} // namespace editorSize

juce::File VeskSchematicPluginAudioProcessor::getEditorSizeFile() const
{
    return storageLocations::productFolder (juce::File::userDocumentsDirectory)
        .getChildFile (storageLocations::editorSizeFileName);
}

bool VeskSchematicPluginAudioProcessor::loadStoredEditorSize()
{
    juce::String text;

    if (! documentReading::readTextFile (getEditorSizeFile(), text))
        return false;

    const auto document = documentReading::parseJson (text);
    const auto* size = document.getDynamicObject();

    // Void (refused or malformed) or non-object JSON leaves the stored size as it was.
    if (size == nullptr)
        return false;

    // A missing member reads as 0 and so becomes the minimum, 960 wide or 500 high.
    storedEditorWidth = editorSize::clampWidth (editorSize::dimensionFromJson (size->getProperty ("width")));
    storedEditorHeight = editorSize::clampHeight (editorSize::dimensionFromJson (size->getProperty ("height")));
    return true;
}
