#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// A state restore switches the oversampler under the callback lock, which JUCE's own wrappers
// hold around every block. A caller that holds nothing (the CLAP wrapper, an in-process host)
// gets the same protection from the block itself: while someone holds the lock, a block waits.

namespace
{
using namespace enginetest;

TEST (CallbackLock, aBlockWaitsWhileARestoreHoldsTheLock)
{
    auto processor = makePrepared (2);
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Undefined);

    std::atomic<bool> blockDone { false };
    std::thread audio;
    {
        const juce::ScopedLock restoreRunning (processor->getCallbackLock());
        audio = std::thread ([&]
                             {
                                 juce::AudioBuffer<float> buffer (2, 64);
                                 buffer.clear();
                                 juce::MidiBuffer midi;
                                 processor->processBlock (buffer, midi);
                                 blockDone = true;
                             });

        // A block of 64 samples takes far less than this; it must still be waiting.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        EXPECT_FALSE (blockDone) << "the block ran while the callback lock was held";
    }

    audio.join();
    EXPECT_TRUE (blockDone);
}
} // namespace
