#include "editor/PreviewRendering.h"

namespace
{
constexpr const char* previewOption = "--render-preview=";
constexpr int previewDelayMs = 450;
} // namespace

namespace
{
bool isWrappedIn (const juce::String& text, juce::juce_wchar quote)
{
    return text.length() >= 2 && text[0] == quote && text.getLastCharacter() == quote;
}

// Removes one pair of double or single quotes around the whole text.
juce::String withoutSurroundingQuotes (const juce::String& text)
{
    if (isWrappedIn (text, '"') || isWrappedIn (text, '\''))
        return text.substring (1, text.length() - 1);
    return text;
}

bool startsOrEndsWithQuote (const juce::String& text)
{
    for (const auto quote : { '"', '\'' })
        if (text.startsWithChar (quote) || text.endsWithChar (quote))
            return true;
    return false;
}
} // namespace

juce::File previewFileFromArguments (const juce::StringArray& arguments)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        // A launcher may quote the whole argument: "--render-preview=/a b.png".
        const auto argument = isWrappedIn (arguments[i], '"') ? withoutSurroundingQuotes (arguments[i]) : arguments[i];

        if (! argument.startsWith (previewOption))
            continue;

        const auto path = withoutSurroundingQuotes (argument.fromFirstOccurrenceOf ("=", false, false));

        // A quote left over, inside or at one end, means the quoting went wrong somewhere
        // between the user and here; so does a next argument that is not an option: most
        // likely the rest of an unquoted path split at a space. Guessing could overwrite an
        // unrelated file, so nothing is written.
        const auto nextIsStray = i + 1 < arguments.size() && ! arguments[i + 1].startsWithChar ('-');
        if (path.isEmpty() || path.containsChar ('"') || startsOrEndsWithQuote (path) || nextIsStray)
            return {};

        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    return {};
}

bool writeComponentSnapshot (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    if (! image.isValid())
        return false;

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::FileOutputStream stream (file);
    if (! stream.openedOk())
        return false;

    // Replace, don't append to, a file that was there before.
    stream.setPosition (0);
    stream.truncate();

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

void maybeRenderStandalonePreview (juce::Component& editor)
{
    const auto file = previewFileFromArguments (juce::JUCEApplicationBase::getCommandLineParameterArray());
    if (file == juce::File())
        return;

    juce::Component::SafePointer<juce::Component> safeEditor (&editor);
    juce::Timer::callAfterDelay (previewDelayMs, [safeEditor, file]
    {
        auto* component = safeEditor.getComponent();
        if (component == nullptr)
            return;

        writeComponentSnapshot (*component, file);
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
}
