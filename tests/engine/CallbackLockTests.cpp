#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

// The callback lock belongs to whoever calls the block (the framework's wrappers, the CLAP and
// LV2 entries, the tools): the block itself takes none. A state restore takes none either: it
// leaves the restored factor to the next block, as a parameter change does, and only tells the
// host the latency, so a running block never waits for it and it never waits for a block.

namespace
{
using namespace enginetest;

constexpr auto patience = std::chrono::seconds (5);

juce::MemoryBlock stateWithOversampling (int choice)
{
    VeskSchematicPluginAudioProcessor source;
    setPlain (source, parameterIds::drive, 0.7f);
    setPlain (source, parameterIds::oversampling, static_cast<float> (choice));
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

// Runs `work` on a thread of its own while this thread holds the callback lock, as a format
// wrapper holds it around a block; says whether the work finished meanwhile.
bool finishesWhileTheCallbackLockIsHeld (VeskSchematicPluginAudioProcessor& processor, std::function<void()> work)
{
    std::future<void> done;
    bool finished = false;
    {
        const juce::ScopedLock blockRunning (processor.getCallbackLock());
        done = std::async (std::launch::async, std::move (work));
        finished = done.wait_for (patience) == std::future_status::ready;
    }
    done.wait();
    return finished;
}
} // namespace

TEST (CallbackLock, theBlockTakesNoLockOfItsOwn)
{
    auto processor = makePrepared (2);
    const bool finished = finishesWhileTheCallbackLockIsHeld (*processor, [&]
                                                              {
                                                                  juce::AudioBuffer<float> buffer (2, 64);
                                                                  buffer.clear();
                                                                  juce::MidiBuffer midi;
                                                                  processor->processBlock (buffer, midi);
                                                              });
    EXPECT_TRUE (finished) << "the block waited for the callback lock";
}

// A restore while a block runs on another thread: it returns without waiting for the block,
// the host already has the restored factor's latency, and the next block runs at that factor,
// as an instance prepared there does.
TEST (CallbackLock, aRestoreNeverWaitsForARunningBlockAndTheNextBlockSwitches)
{
    for (const int choice : { 0, 1, 4 })
    {
        SCOPED_TRACE (choice);
        auto processor = makePrepared (2);
        setPlain (*processor, parameterIds::drive, 0.7f);
        LatencyListener listener;
        processor->addListener (&listener);
        const auto state = stateWithOversampling (choice);

        const bool finished = finishesWhileTheCallbackLockIsHeld (*processor, [&]
                                                                  { processor->setStateInformation (state.getData(), (int) state.getSize()); });
        EXPECT_TRUE (finished) << "the restore waited for the callback lock";
        constexpr int latencyOfChoice[] = { 0, 4, 6, 6, 6 };
        EXPECT_EQ (processor->getLatencySamples(), latencyOfChoice[choice]);
        EXPECT_EQ (listener.latencyChanges, latencyOfChoice[choice] != 6 ? 1 : 0);

        const auto input = std::vector<std::vector<float>> (2, tone (4096, 997.0, 0.5f));
        auto fresh = makePrepared (choice);
        setPlain (*fresh, parameterIds::drive, 0.7f);
        EXPECT_TRUE (render (*processor, input) == render (*fresh, input));
        EXPECT_EQ (listener.latencyChanges, latencyOfChoice[choice] != 6 ? 1 : 0) << "the switch in the block tells nothing new";
        processor->removeListener (&listener);
    }
}
