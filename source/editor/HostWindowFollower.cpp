/*
 * Listens to mouse events from the editor and all its children, and reacts only to drags that
 * start on the corner grip. On mouse down it records the host window's extra frame size. On each
 * drag it retries resizing the host's top-level window on a timer until a resize succeeds or the
 * attempts run out.
 */
#include "HostWindowFollower.h"

namespace vesk::editor
{
namespace
{
bool isCornerGrip (const juce::MouseEvent& event)
{
    return dynamic_cast<juce::ResizableCornerComponent*> (event.eventComponent) != nullptr;
}
} // namespace

HostWindowFollower::HostWindowFollower (juce::AudioProcessorEditor& editorToFollow)
    : editor (editorToFollow)
{
    // The corner grip is the framework's own child of the editor: its drags are seen from here.
    editor.addMouseListener (this, true);
}

HostWindowFollower::~HostWindowFollower()
{
    editor.removeMouseListener (this);
}

bool HostWindowFollower::appliesHere() const
{
    // Without a peer there is no native window handle to look up, so nothing is done.
    return editor.processor.wrapperType == juce::AudioProcessor::wrapperType_LV2 && editor.getPeer() != nullptr;
}

void HostWindowFollower::captureHostFrame()
{
    hostTopLevel = {};
    if (appliesHere())
        hostTopLevel = x11::findHostTopLevel ((unsigned long) (juce::pointer_sized_uint) editor.getPeer()->getNativeHandle());
}

void HostWindowFollower::followEditorSize()
{
    if (hostTopLevel.window == 0 || ! appliesHere())
        return;

    // For example, an 800 x 500 editor with extraWidth 20 and extraHeight 60 targets 820 x 560.
    targetWidth = editor.getWidth() + hostTopLevel.extraWidth;
    targetHeight = editor.getHeight() + hostTopLevel.extraHeight;
    // Each drag resets the count and restarts the timer, so only the latest size is pursued.
    attemptsLeft = maximumAttempts;
    startTimer (retryIntervalMs);
}

void HostWindowFollower::timerCallback()
{
    // The count is decremented before it is tested, so with maximumAttempts 10 the resize is tried
    // at most 9 times. The attempt is skipped once the count reaches zero.
    if (--attemptsLeft <= 0 || x11::resizeTopLevel (hostTopLevel.window, targetWidth, targetHeight))
        stopTimer();
}

void HostWindowFollower::mouseDown (const juce::MouseEvent& event)
{
    if (isCornerGrip (event))
        captureHostFrame();
}

void HostWindowFollower::mouseDrag (const juce::MouseEvent& event)
{
    if (isCornerGrip (event))
        followEditorSize();
}
} // namespace vesk::editor
