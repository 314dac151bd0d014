#include "PluginProcessor.h"
#include "schematic/ChannelPair.h"

#include "engine/ModulatableParameter.h"
#include "engine/SamplePasses.h"

#include <utility>

// The host's real-time block: power switch, wet path through the oversampled circuit
// models, dry/wet mix and the meter values. No allocation, no lock, no system call. The
// caller keeps an offline switch from another thread out of it with the callback lock (the
// framework's wrappers, the CLAP and LV2 entries and the tools all do).

namespace
{
// One atomic load and one atomic store: only the audio thread writes a meter.
void smoothMeter (std::atomic<float>& meter, float keep, float add)
{
    meter.store (keep * meter.load() + add);
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int numSamples)
{
    return samplePasses::boundedPeak (buffer.getReadPointer (channel), static_cast<size_t> (numSamples));
}

// The up-sampled block through the circuit, both channels' models side by side.
void runChannelModels (float* const* upsampled, size_t numSamples,
                       std::array<schematic::ChannelModel, 2>& models,
                       size_t numModelledChannels,
                       const schematic::ChannelControls& controls,
                       schematic::RunReadings& readings)
{
    if (numModelledChannels == 0)
        return;

    schematic::ChannelModel* const channelModels[2] = { &models[0], &models[1] };
    float* const samples[2] = { upsampled[0], numModelledChannels > 1 ? upsampled[1] : nullptr };
    schematic::processChannels (channelModels, samples, numModelledChannels, numSamples, controls, readings);
}

// Channels of the block path at most: the buses are mono or stereo.
constexpr size_t mostChannels = 8;
} // namespace

void VeskSchematicPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    tellWrapperBlockStarts();
    reportLatencyIfLeftOver();

    const int numBufferChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < numBufferChannels)
            buffer.clear (channel, 0, numSamples);

    const int outs = juce::jmin (getTotalNumOutputChannels(), numBufferChannels);
    if (outs < 1 || numSamples < 1)
        return;

    const auto parameters = blockParameters.read();

    // Power off, or a host that never prepared: the block passes untouched.
    if (parameters.power < 0.5f || currentBlockSize < 1)
    {
        const float inputPeakLeft = peakOf (buffer, 0, numSamples);
        const float inputPeakRight = outs >= 2 ? peakOf (buffer, 1, numSamples) : inputPeakLeft;
        smoothMeter (inputLevelLeft, 0.76f, 0.24f * inputPeakLeft);
        smoothMeter (outputLevelLeft, 0.76f, 0.24f * inputPeakLeft);
        smoothMeter (inputLevelRight, 0.76f, 0.24f * inputPeakRight);
        smoothMeter (outputLevelRight, 0.76f, 0.24f * inputPeakRight);
        smoothMeter (gainReductionDb, 0.6f, 0.0f);
        smoothMeter (lampLevel, 0.55f, 0.0f);
        return;
    }

    if (updateOversamplingSelection (engineChoiceFor (oversamplingChoiceFrom (parameters.oversampling, currentOversamplingIndex))))
        reportLatency (false);
    auto& oversampler = oversamplers[static_cast<size_t> (currentOversamplingIndex.load())];

    dryWetMixer.setWetMixProportion (mixModulation->modulate (parameters.mix));
    if (std::exchange (mixerAtRest, false))
    {
        // Nothing was pushed since the last reset, so resetting again only sets the gains to
        // the mix at once: a bounce blends as set from its first sample, whether its settings
        // arrived before the host prepared or with the first block.
        dryWetMixer.reset();
    }

    schematic::ControlValues values;
    // A CLAP host's modulation rides on the value read for the block; without one the block
    // uses exactly that value.
    values.inputDb = inputModulation->modulate (parameters.input);
    values.drive = driveModulation->modulate (parameters.drive);
    values.lowDb = lowModulation->modulate (parameters.low);
    values.presenceDb = presenceModulation->modulate (parameters.presence);
    values.airDb = airModulation->modulate (parameters.air);
    values.opto = optoModulation->modulate (parameters.opto);
    values.outputDb = outputModulation->modulate (parameters.output);
    const auto controls = schematic::makeChannelControls (values);

    const auto numModelledChannels = static_cast<size_t> (juce::jmin (outs, 2));
    const float speed = speedModulation->modulate (parameters.speed);
    for (size_t channel = 0; channel < numModelledChannels; ++channel)
        channelModels[channel].setThermalSpeed (speed);

    // The oversamplers and the mixer were sized for the prepared channels and block size;
    // a longer block than promised runs in pieces rather than past their buffers.
    const auto numChannels = std::min ({ static_cast<size_t> (numBufferChannels), oversampler.getNumChannels(), mostChannels });
    float* const* channels = buffer.getArrayOfWritePointers();

    // Both paths see the bounded input: the dry one too, since the mixer's 0 x NaN would
    // still be NaN at mix 100 %. Identical to the input for every real signal. The input
    // meters read the same bounded samples.
    float inputPeaks[2] = {};
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const float peak = samplePasses::boundInPlace (channels[channel], static_cast<size_t> (numSamples));
        if (channel < 2)
            inputPeaks[channel] = peak;
    }
    for (size_t channel = numChannels; channel < std::min<size_t> (2, static_cast<size_t> (outs)); ++channel)
        inputPeaks[channel] = peakOf (buffer, static_cast<int> (channel), numSamples);

    schematic::RunReadings readings;
    float outputPeaks[2] = {};

    // Match level, off and at rest: the block is exactly what it was without it.
    matchGain.setTargetValue (matchTargetAt (currentOversamplingIndex));
    const bool matching = matchGain.isSmoothing() || matchGain.getTargetValue() != 1.0f;
    float blendPeaks[2] = {};

    for (int start = 0; start < numSamples; start += currentBlockSize)
    {
        const int length = juce::jmin (currentBlockSize, numSamples - start);
        float* piece[mostChannels];
        for (size_t channel = 0; channel < numChannels; ++channel)
            piece[channel] = channels[channel] + start;

        dryWetMixer.pushDrySamples (piece, static_cast<int> (numChannels), length);
        float* const* upsampled = oversampler.processUp (piece, numChannels, static_cast<size_t> (length));
        runChannelModels (upsampled, static_cast<size_t> (length) * oversampler.getFactor(), channelModels,
                          std::min (numModelledChannels, numChannels), controls, readings);
        oversampler.processDown (piece, numChannels, static_cast<size_t> (length));
        dryWetMixer.mixWetSamples (piece, static_cast<int> (numChannels), length, matching ? blendPeaks : outputPeaks);
        // After the mix and the output trim, before the meters.
        if (matching)
            applyMatchGain (piece, numChannels, length, outputPeaks);
    }

    for (size_t channel = numChannels; channel < std::min<size_t> (2, static_cast<size_t> (outs)); ++channel)
        outputPeaks[channel] = peakOf (buffer, static_cast<int> (channel), numSamples);

    const float inputPeakLeft = inputPeaks[0];
    const float inputPeakRight = outs >= 2 ? inputPeaks[1] : inputPeakLeft;
    const float outputPeakLeft = outputPeaks[0];
    const float outputPeakRight = outs >= 2 ? outputPeaks[1] : outputPeakLeft;

    smoothMeter (inputLevelLeft, 0.76f, 0.24f * inputPeakLeft);
    smoothMeter (outputLevelLeft, 0.76f, 0.24f * outputPeakLeft);
    smoothMeter (inputLevelRight, 0.76f, 0.24f * inputPeakRight);
    smoothMeter (outputLevelRight, 0.76f, 0.24f * outputPeakRight);
    // The largest reduction of the block is that of its smallest gain: one logarithm per block.
    const float largestGainReductionDb = std::max (0.0f, schematic::gainReductionDbFor (readings.smallestGain));
    smoothMeter (gainReductionDb, 0.6f, 0.4f * largestGainReductionDb);
    smoothMeter (lampLevel, 0.55f, 0.45f * readings.largestLight);
}
