/*
 * Runs an audio buffer through a processor offline, as a host's bounce does, and measures the peak
 * and RMS of a buffer. renderThrough sets the bus layout, switches the processor to non-realtime
 * and prepares it. It then feeds one reused scratch block at a time, padded with silence past the
 * input. Each processed block is copied into the result, shifted left by the latency when
 * compensation is on. After each block it samples the plug-in's meters and reports progress, and
 * at the end it releases the processor. measureLevels stands apart and works on any buffer.
 */
#include "OfflineRender.h"

#include "PluginProcessor.h"

namespace render
{
namespace
{
    // One input and one output bus of the same set: mono for one channel, stereo otherwise.
    // renderThrough only asks for 1 or 2 channels.
    juce::AudioProcessor::BusesLayout layoutFor (int numChannels)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return layout;
    }
} // namespace

juce::Result renderThrough (juce::AudioProcessor& processor,
                            const juce::AudioBuffer<float>& input,
                            double sampleRate,
                            int blockSize,
                            bool compensateLatency,
                            RenderResult& result,
                            const std::function<void (double)>& progress,
                            bool renderTail)
{
    const int numChannels = input.getNumChannels();
    if (numChannels < 1 || numChannels > 2)
        return juce::Result::fail ("the plug-in takes mono or stereo, not " + juce::String (numChannels) + " channels");
    // A rejected layout fails here, before anything is prepared.
    if (! processor.setBusesLayout (layoutFor (numChannels)))
        return juce::Result::fail ("the plug-in refused a " + juce::String (numChannels == 1 ? "mono" : "stereo") + " layout");

    // A render is offline, as a host's bounce is: the plug-in runs at its render factor, and
    // the latency read below is the one it renders with.
    processor.setNonRealtime (true);
    // The latency and tail are read only after prepareToPlay, so they describe the processor as
    // prepared for this rate and block size.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    result.latencySamples = processor.getLatencySamples();
    // The tail in seconds is rounded to samples, e.g. 0.5 s at 48000 Hz gives 24000.
    result.tailSamples = juce::roundToInt (processor.getTailLengthSeconds() * sampleRate);
    // These are reset so that a reused RenderResult keeps no readings from an earlier render.
    result.largestGainReductionDb = 0.0f;
    result.meterReadings.clear();

    const int inputLength = input.getNumSamples();
    // Example: 48000 input samples, a 24000-sample tail and a latency of 64 with compensation give
    // a 72000-sample result from 72064 fed samples. The first 64 processed samples are dropped.
    const int outputLength = inputLength + (renderTail ? result.tailSamples : 0);
    const int skipped = compensateLatency ? result.latencySamples : 0;
    const int total = outputLength + skipped;
    result.audio.setSize (numChannels, outputLength);

    auto* plugin = dynamic_cast<VeskSchematicPluginAudioProcessor*> (&processor);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        // Example: with total 72064 and blocks of 512, the last block starts at 71680 and is 384
        // long.
        const int length = juce::jmin (blockSize, total - start);
        // The last block may be shorter, as hosts deliver it: a view of the same memory.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, length);
        // Clearing feeds silence wherever the input has run out, for the tail and latency padding.
        // It also keeps the previous block's samples out.
        view.clear();

        // Input samples still left for this block. With 48000 input samples, a block at 47616 of
        // length 512 takes 384; later blocks take 0.
        const int fromInput = juce::jlimit (0, length, inputLength - start);
        for (int ch = 0; ch < numChannels; ++ch)
            if (fromInput > 0)
                view.copyFrom (ch, 0, input, ch, start, fromInput);

        // Emptied each block, since processBlock may leave events in the buffer.
        midi.clear();
        {
            // Hosts hold the processor's callback lock while it processes.
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (view, midi);
        }

        if (plugin != nullptr)
        {
            const auto reduction = plugin->gainReductionDb.load();
            result.largestGainReductionDb = juce::jmax (result.largestGainReductionDb, reduction);
            // The end sample is in result coordinates, so it can be zero or below for blocks lying
            // wholly in the skipped latency.
            result.meterReadings.push_back ({ start + length - skipped, reduction, plugin->lampLevel.load() });
        }

        // Output sample (start + i) of the stream is sample (start + i - skipped) of the result.
        const int first = juce::jmax (0, skipped - start);
        // Blocks wholly inside the skipped latency have first >= length and copy nothing.
        for (int ch = 0; ch < numChannels; ++ch)
            if (first < length)
                result.audio.copyFrom (ch, start + first - skipped, view, ch, first, length - first);

        // The fraction reaches exactly 1.0 after the last block.
        if (progress)
            progress (static_cast<double> (start + length) / static_cast<double> (total));
    }

    // Every return before this one happens before prepareToPlay, so each prepared render ends
    // here.
    processor.releaseResources();
    return juce::Result::ok();
}

// Pools every sample of every channel into one linear peak and one RMS. An empty buffer gives 0
// for both. Example: the single channel [1, -1, 0, 0] gives a peak of 1 and an RMS of sqrt(2/4),
// about 0.707.
SignalLevels measureLevels (const juce::AudioBuffer<float>& audio)
{
    SignalLevels levels;
    // The sum is kept in double so that long files lose no precision while adding millions of
    // squares.
    double sumOfSquares = 0.0;
    const auto count = static_cast<double> (audio.getNumChannels()) * audio.getNumSamples();

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const auto* samples = audio.getReadPointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            levels.peak = std::max (levels.peak, std::abs (samples[i]));
            sumOfSquares += static_cast<double> (samples[i]) * samples[i];
        }
    }

    levels.rms = count > 0.0 ? static_cast<float> (std::sqrt (sumOfSquares / count)) : 0.0f;
    return levels;
}
} // namespace render
