#include "PluginProcessor.h"
#include "schematic/ChannelPair.h"

#include "engine/InputBounds.h"
#include "engine/ModulatableParameter.h"

#include <utility>

// The host's real-time block: power switch, wet path through the oversampled circuit
// models, dry/wet mix and the meter values. No allocation, no lock, no system call.

namespace
{
// One atomic load and one atomic store: only the audio thread writes a meter.
void smoothMeter (std::atomic<float>& meter, float keep, float add)
{
    meter.store (keep * meter.load() + add);
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int numSamples)
{
    return inputBounds::boundedPeak (buffer.getReadPointer (channel), numSamples);
}

// The up-sampled block through the circuit, both channels' models side by side.
void runChannelModels (juce::dsp::AudioBlock<float>& upsampled,
                       std::array<schematic::ChannelModel, 2>& models,
                       size_t numModelledChannels,
                       const schematic::ChannelControls& controls,
                       schematic::RunReadings& readings)
{
    if (numModelledChannels == 0)
        return;

    schematic::ChannelModel* const channelModels[2] = { &models[0], &models[1] };
    float* const samples[2] = { upsampled.getChannelPointer (0),
                                numModelledChannels > 1 ? upsampled.getChannelPointer (1) : nullptr };
    schematic::processChannels (channelModels, samples, numModelledChannels, upsampled.getNumSamples(), controls, readings);
}
} // namespace

void VeskSchematicPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // JUCE's own wrappers hold the callback lock around every block, which keeps a state
    // restore's oversampling switch out of it. The CLAP wrapper, which reports no wrapper
    // type, calls without it; there (and for in-process callers, which hold nothing either)
    // the block takes the lock itself. It is uncontended but during a restore.
    if (wrapperType == wrapperType_Undefined)
    {
        const juce::ScopedLock noRestoreRunning (getCallbackLock());
        processBlockUnderCallbackLock (buffer, midi);
        return;
    }

    processBlockUnderCallbackLock (buffer, midi);
}

void VeskSchematicPluginAudioProcessor::processBlockUnderCallbackLock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numBufferChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < numBufferChannels)
            buffer.clear (channel, 0, numSamples);

    const int outs = juce::jmin (getTotalNumOutputChannels(), numBufferChannels);
    if (outs < 1 || numSamples < 1)
        return;

    const float inputPeakLeft = peakOf (buffer, 0, numSamples);
    const float inputPeakRight = outs >= 2 ? peakOf (buffer, 1, numSamples) : inputPeakLeft;

    // Power off, or a host that never prepared: the block passes untouched.
    if (powerParam->load() < 0.5f || currentBlockSize < 1)
    {
        smoothMeter (inputLevelLeft, 0.76f, 0.24f * inputPeakLeft);
        smoothMeter (outputLevelLeft, 0.76f, 0.24f * inputPeakLeft);
        smoothMeter (inputLevelRight, 0.76f, 0.24f * inputPeakRight);
        smoothMeter (outputLevelRight, 0.76f, 0.24f * inputPeakRight);
        smoothMeter (gainReductionDb, 0.6f, 0.0f);
        smoothMeter (lampLevel, 0.55f, 0.0f);
        return;
    }

    updateOversamplingSelection (oversamplingChoiceFromParameter());
    auto& oversampler = *oversamplers[static_cast<size_t> (currentOversamplingIndex)];

    dryWetMixer.setWetMixProportion (mixFromParameter());
    if (std::exchange (mixerAtRest, false))
    {
        // Nothing was pushed since the last reset, so resetting again only sets the gains to
        // the mix at once: a bounce blends as set from its first sample, whether its settings
        // arrived before the host prepared or with the first block.
        dryWetMixer.reset();
    }

    schematic::ControlValues values;
    values.inputDb = inputModulation->modulate (inputParam->load());
    values.drive = driveModulation->modulate (driveParam->load());
    values.lowDb = lowModulation->modulate (lowParam->load());
    values.presenceDb = presenceModulation->modulate (presenceParam->load());
    values.airDb = airModulation->modulate (airParam->load());
    values.opto = optoModulation->modulate (optoParam->load());
    values.outputDb = outputModulation->modulate (outputParam->load());
    const auto controls = schematic::makeChannelControls (values);

    const auto numModelledChannels = static_cast<size_t> (juce::jmin (outs, 2));
    const float speed = juce::jlimit (0.0f, 1.0f, speedModulation->modulate (speedParam->load()));
    for (size_t channel = 0; channel < numModelledChannels; ++channel)
        channelModels[channel].setThermalSpeed (speed);

    // The oversamplers and the mixer were sized for the prepared channels and block size;
    // a longer block than promised runs in pieces rather than past their buffers.
    const auto numChannels = juce::jmin (static_cast<size_t> (numBufferChannels), oversampler.numChannels);
    auto wholeBlock = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels);
    // Both paths see the bounded input: the dry one too, since the mixer's 0 x NaN would
    // still be NaN at mix 100 %. Identical to the input for every real signal.
    inputBounds::boundSamples (wholeBlock);
    schematic::RunReadings readings;

    for (int start = 0; start < numSamples; start += currentBlockSize)
    {
        const auto length = static_cast<size_t> (juce::jmin (currentBlockSize, numSamples - start));
        auto block = wholeBlock.getSubBlock (static_cast<size_t> (start), length);

        dryWetMixer.pushDrySamples (block);
        auto upsampled = oversampler.processSamplesUp (block);
        runChannelModels (upsampled, channelModels, juce::jmin (numModelledChannels, numChannels), controls, readings);
        oversampler.processSamplesDown (block);
        dryWetMixer.mixWetSamples (block);
    }

    const float outputPeakLeft = peakOf (buffer, 0, numSamples);
    const float outputPeakRight = outs >= 2 ? peakOf (buffer, 1, numSamples) : outputPeakLeft;

    smoothMeter (inputLevelLeft, 0.76f, 0.24f * inputPeakLeft);
    smoothMeter (outputLevelLeft, 0.76f, 0.24f * outputPeakLeft);
    smoothMeter (inputLevelRight, 0.76f, 0.24f * inputPeakRight);
    smoothMeter (outputLevelRight, 0.76f, 0.24f * outputPeakRight);
    // The largest reduction of the block is that of its smallest gain: one logarithm per block.
    const float largestGainReductionDb = std::max (0.0f, schematic::gainReductionDbFor (readings.smallestGain));
    smoothMeter (gainReductionDb, 0.6f, 0.4f * largestGainReductionDb);
    smoothMeter (lampLevel, 0.55f, 0.45f * readings.largestLight);
}
