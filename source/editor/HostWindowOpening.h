#pragma once

#include <JuceHeader.h>

namespace vesk::editor
{
// Opens the editor so that a host's window can later take every editor size. Ardour 7 fixes the
// smallest size of its VST3 plug-in window (WM_NORMAL_HINTS) at the size the view asks for when
// the window first opens, and answers every later resize request by resizing its top-level
// window, which a window manager never makes smaller than that. There the editor opens at its
// smallest size and grows to the size it should have once the host's window is up; the size
// buttons and the corner grip then reach every size. Elsewhere the editor opens at its size.
class HostWindowOpening : private juce::Timer
{
public:
    explicit HostWindowOpening (juce::AudioProcessorEditor& editorToOpen);
    ~HostWindowOpening() override;

    // Gives the editor width x height, by way of smallestWidth x smallestHeight in the hosts above.
    void open (int width, int height, int smallestWidth, int smallestHeight);

private:
    void timerCallback() override;
    void grow();
    bool isEditorSize (juce::Rectangle<int> bounds) const;

    // The host's window is up once a window manager has taken it; without one, the editor grows
    // after a second.
    static constexpr int checkIntervalMs = 50;
    static constexpr int checksBeforeGrowingAnyway = 20;

    juce::AudioProcessorEditor& editor;
    juce::Rectangle<int> openingBounds;
    int targetWidth = 0, targetHeight = 0;
    int checksWithWindow = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostWindowOpening)
};
} // namespace vesk::editor
