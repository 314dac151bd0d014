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
    const auto bounds = editor.getLocalBounds();
    if (bounds != openingBounds)
    {
        // Another size the editor can have was chosen meanwhile (by the user, the host or a
        // restored state): it stays. Any other size is the host's passing allocation while its
        // window opens (Ardour gives 1 x 1 first): wait for the window.
        if (isEditorSize (bounds))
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

bool HostWindowOpening::isEditorSize (juce::Rectangle<int> bounds) const
{
    auto* constrainer = editor.getConstrainer();
    if (constrainer == nullptr)
        return true;

    return bounds.getWidth() >= constrainer->getMinimumWidth() && bounds.getWidth() <= constrainer->getMaximumWidth()
        && bounds.getHeight() >= constrainer->getMinimumHeight() && bounds.getHeight() <= constrainer->getMaximumHeight();
}

void HostWindowOpening::grow()
{
    stopTimer();
    editor.setSize (targetWidth, targetHeight);
}
} // namespace vesk::editor
