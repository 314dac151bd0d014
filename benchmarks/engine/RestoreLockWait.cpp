// vesk-restore-lock-wait [SECONDS] [BLOCK]: how long the audio thread waits for the callback
// lock while another thread restores states in a loop. The audio thread takes the lock around
// every block, as the CLAP entry and the framework's wrappers do, with timestamps around the
// wait when the lock is held elsewhere; the other thread restores states whose factors differ
// (so most restores change the latency) as fast as it can. Prints the blocks, the restores,
// the blocks that had to wait, and the longest, the 99.9th percentile and the median wait in
// microseconds.

#include "BenchmarkProgramme.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace benchmarkprogramme;
using Clock = std::chrono::steady_clock;

juce::MemoryBlock stateWithFactor (int choice)
{
    VeskSchematicPluginAudioProcessor source;
    setParameterFromPlainValue (source.apvts, parameterIds::drive, 0.7f);
    setParameterFromPlainValue (source.apvts, parameterIds::oversampling, static_cast<float> (choice));
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::stod (argv[1]) : 5.0;
    const int block = argc > 2 ? std::stoi (argv[2]) : 256;

    juce::ScopedJuceInitialiser_GUI framework;

    std::vector<juce::MemoryBlock> states;
    for (const int choice : { 0, 4, 1, 3 })
        states.push_back (stateWithFactor (choice));

    VeskSchematicPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, block);

    std::atomic<bool> running { true };
    std::atomic<long> restores { 0 };
    long contended = 0;
    std::vector<double> waits;
    waits.reserve (1 << 20);

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, block);
                           juce::MidiBuffer midi;
                           const auto end = Clock::now() + std::chrono::duration<double> (seconds);
                           float phase = 0.0f;

                           while (Clock::now() < end)
                           {
                               for (int i = 0; i < block; ++i, phase += 0.05f)
                                   for (int ch = 0; ch < 2; ++ch)
                                       buffer.setSample (ch, i, 0.5f * std::sin (phase));

                               // Only a lock held elsewhere is waited for: a try first, so that the
                               // figure is the wait for the lock, not the thread's own preemption
                               // on a busy machine.
                               auto& lock = processor.getCallbackLock();
                               double wait = 0.0;
                               if (! lock.tryEnter())
                               {
                                   const auto before = Clock::now();
                                   lock.enter();
                                   wait = std::chrono::duration<double, std::micro> (Clock::now() - before).count();
                                   ++contended;
                               }
                               processor.processBlock (buffer, midi);
                               lock.exit();

                               if (waits.size() < waits.capacity())
                                   waits.push_back (wait);
                           }
                           running = false;
                       });

    std::thread restorer ([&]
                          {
                              for (size_t i = 0; running; ++i)
                              {
                                  const auto& state = states[i % states.size()];
                                  processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                                  ++restores;
                              }
                          });

    audio.join();
    restorer.join();

    std::sort (waits.begin(), waits.end());
    const auto at = [&] (double fraction) { return waits.empty() ? 0.0 : waits[(size_t) (fraction * (double) (waits.size() - 1))]; };
    std::printf ("{\"blocks\": %zu, \"restores\": %ld, \"blocks_that_waited\": %ld, \"longest_wait_us\": %.1f, "
                 "\"p999_wait_us\": %.1f, \"median_wait_us\": %.2f}\n",
                 waits.size(), restores.load(), contended, waits.empty() ? 0.0 : waits.back(), at (0.999), at (0.5));
    return 0;
}
