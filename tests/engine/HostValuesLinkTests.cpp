#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

// A format whose host keeps its own copy of the parameter values (CLAP) connects a link that
// the processor tells whenever the values change by anything but the host's own events: a
// restore, a program, a user preset, a value the plug-in corrected. An ordinary value from the
// host, or a restore the plug-in refused, tells it nothing.

using namespace enginetest;

namespace
{
class CountingLink final : public VeskSchematicPluginAudioProcessor::HostValuesLink
{
public:
    explicit CountingLink (int& countToRaise) : count (countToRaise) {}
    void valuesChangedOutsideHost() noexcept override { ++count; }

private:
    int& count;
};

juce::MemoryBlock stateOf (VeskSchematicPluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

TEST (HostValuesLink, isToldOfEveryChangeOutsideTheHostAndOfNothingElse)
{
    VeskSchematicPluginAudioProcessor source;
    setPlain (source, "drive", 0.61f);
    const auto state = stateOf (source);

    VeskSchematicPluginAudioProcessor processor;
    int told = 0;
    processor.connectHostValuesLink (std::make_unique<CountingLink> (told));

    struct Step
    {
        const char* what;
        std::function<void()> action;
        bool tells;
    };
    const Step steps[] = {
        { "the host's own value", [&] { processor.apvts.getParameter ("mix")->setValueNotifyingHost (0.25f); }, false },
        { "a restore", [&] { processor.restoreState (state.getData(), (int) state.getSize()); }, true },
        { "a refused restore", [&] { processor.restoreState ("not a state", 11); }, false },
        { "a program", [&] { processor.setCurrentProgram (7); }, true },
        { "a user preset", [&] { processor.applyUserPreset ({ "Mine", { { "drive", 0.3f } } }); }, true },
        { "a value the plug-in corrected",
          [&] { processor.apvts.getParameter ("opto")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN()); },
          true },
    };

    for (const auto& step : steps)
    {
        told = 0;
        step.action();
        if (step.tells)
            EXPECT_GE (told, 1) << step.what;
        else
            EXPECT_EQ (told, 0) << step.what;
    }
}
