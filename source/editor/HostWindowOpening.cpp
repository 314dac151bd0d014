#include "HostWindowOpening.h"

#include "X11HostWindow.h"

namespace vesk::editor
{
namespace
{
// True in a host whose window keeps the smallest size the editor opened with.
bool hostKeepsOpeningSizeAsMinimum (const juce::AudioProcessor& processor)
{
#if JUCE_LINUX || JUCE_BSD
    return processor.wrapperType == juce::AudioProcessor::wrapperType_VST3 && juce::PluginHostType().isArdour();
#else
    juce::ignoreUnused (processor);
    return false;
#endif
}
} // namespace

HostWindowOpening::HostWindowOpening (juce::AudioProcessorEditor& editorToOpen)
    : editor (editorToOpen)
{
}

HostWindowOpening::~HostWindowOpening()
{
    stopTimer();
}

void HostWindowOpening::open (int width, int height, int smallestWidth, int smallestHeight)
{
    stopTimer();

    if (! hostKeepsOpeningSizeAsMinimum (editor.processor) || (width == smallestWidth && height == smallestHeight))
    {
        editor.setSize (width, height);
        return;
    }

    editor.setSize (smallestWidth, smallestHeight);
    openingBounds = editor.getLocalBounds();
    targetWidth = width;
    targetHeight = height;
    checksWithWindow = 0;
    startTimer (checkIntervalMs);
}

void HostWindowOpening::timerCallback()
{
    // Someone else (the user, the host, a restored state) has sized the editor meanwhile.
    if (editor.getLocalBounds() != openingBounds)
    {
        stopTimer();
        return;
    }

    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return;

    const auto host = x11::findHostTopLevel ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
    if (host.managed || ++checksWithWindow >= checksBeforeGrowingAnyway)
        grow();
}

void HostWindowOpening::grow()
{
    stopTimer();
    editor.setSize (targetWidth, targetHeight);
}
} // namespace vesk::editor
