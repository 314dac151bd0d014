#pragma once

#include "X11HostWindow.h"

#include <JuceHeader.h>

namespace vesk::editor
{
// Makes the host's window follow a size change the user makes inside the editor (the size
// buttons, the corner grip) where the host itself does not. jalv.gtk3 hands the LV2 resize
// request to suil, which only changes the size its GTK widget asks for: a GTK top-level window
// grows for a larger request but never shrinks for a smaller one, and then gives the plug-in's
// window its old size back. Resizing the host's top-level window by the same amount, as the
// user would with the mouse, lets the host lay out the new size. Only for the LV2 editor on X11;
// elsewhere both calls do nothing.
class HostWindowFollower : private juce::MouseListener,
                           private juce::Timer
{
public:
    explicit HostWindowFollower (juce::AudioProcessorEditor& editorToFollow);
    ~HostWindowFollower() override;

    // Call before the editor changes its own size: notes how much larger the host's window is.
    void captureHostFrame();
    // Call after the change: asks for the host's window at the editor's new size plus that frame.
    void followEditorSize();

private:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void timerCallback() override;
    bool appliesHere() const;

    // The host updates its window's limits for the editor's request a little later, and a
    // window manager refuses a size outside them: the request is repeated a few times, 100 ms
    // apart, until the window has the size.
    static constexpr int retryIntervalMs = 100;
    static constexpr int maximumAttempts = 10;

    juce::AudioProcessorEditor& editor;
    x11::HostTopLevel hostTopLevel;
    int targetWidth = 0, targetHeight = 0;
    int attemptsLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostWindowFollower)
};
} // namespace vesk::editor
