#include "FuzzEnvironment.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Random preparations, block sizes, channel counts, settings and oversampling factors through
// processBlock, with input that holds NaN, infinities, huge and denormal samples and parameter
// values of any bit pattern: no crash and no sanitizer report; every parameter stays finite and
// in range; and once the bad samples have passed, every output sample and meter reading is
// finite again.

namespace
{
float sampleFrom (FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange (0, 15))
    {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return input.ConsumeBool() ? 3.0e38f : -std::numeric_limits<float>::max();
        case 4: return input.ConsumeBool() ? 1.0e-40f : -std::numeric_limits<float>::denorm_min();
        case 5: return input.ConsumeFloatingPoint<float>(); // anything, in any magnitude
        default: return input.ConsumeFloatingPointInRange (-4.0f, 4.0f);
    }
}

// Any float at all, NaN and infinities with every payload and sign included.
float anyFloat (FuzzedDataProvider& input)
{
    const auto bits = input.ConsumeIntegral<std::uint32_t>();
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// Text as a user types it into a host ("nan", "1e30", "-inf%"), in plain ASCII.
juce::String asciiText (FuzzedDataProvider& input)
{
    auto text = input.ConsumeRandomLengthString (24);
    for (auto& c : text)
        c = static_cast<char> (32 + (static_cast<unsigned char> (c) % 95));
    return juce::String (text);
}

// A change as a host or the user makes it: a plain value in range (a preset, the editor), any
// normalised value (VST3 automation), any plain value (an LV2 patch:Set, converted through the
// range as the wrapper does) or any text the host asks the parameter to read.
void changeSettings (VeskSchematicPluginAudioProcessor& processor, FuzzedDataProvider& input)
{
    const int numChanges = input.ConsumeIntegralInRange (0, 4);

    for (int i = 0; i < numChanges; ++i)
    {
        const auto& id = presetParameterIds[input.ConsumeIntegralInRange (0, presetParameterIds.size() - 1)];
        auto& parameter = *processor.apvts.getParameter (id);
        const auto& range = parameter.getNormalisableRange();

        switch (input.ConsumeIntegralInRange (0, 3))
        {
            case 0: setParameterFromPlainValue (processor.apvts, id, input.ConsumeFloatingPointInRange (range.start, range.end)); break;
            case 1: parameter.setValueNotifyingHost (anyFloat (input)); break;
            case 2: parameter.setValueNotifyingHost (parameter.convertTo0to1 (anyFloat (input))); break;
            default: parameter.setValueNotifyingHost (parameter.getValueForText (asciiText (input))); break;
        }

        // What the host reads back and what the signal path reads are finite and in range.
        const float normalised = parameter.getValue();
        fuzzing::require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f);
        fuzzing::requireParametersWithinTheirRanges (processor);
    }
}

void requireFiniteMeters (const VeskSchematicPluginAudioProcessor& processor)
{
    for (const auto* meter : { &processor.inputLevelLeft, &processor.inputLevelRight, &processor.outputLevelLeft,
                               &processor.outputLevelRight, &processor.gainReductionDb, &processor.lampLevel })
        fuzzing::require (std::isfinite (meter->load()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& processor = fuzzing::processor();
    FuzzedDataProvider input (data, size);

    constexpr double sampleRates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const auto sampleRate = input.PickValueInArray (sampleRates);
    const int maximumBlockSize = input.ConsumeIntegralInRange (1, 2048);
    const int numChannels = input.ConsumeIntegralInRange (1, 2);

    changeSettings (processor, input);
    processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);

    juce::AudioBuffer<float> buffer (numChannels, maximumBlockSize);
    juce::MidiBuffer midi;

    // Blocks of fuzzed samples and settings, as long as the input lasts.
    for (int block = 0; block < 64 && input.remaining_bytes() > 0; ++block)
    {
        changeSettings (processor, input);
        const int numSamples = input.ConsumeIntegralInRange (0, maximumBlockSize);
        buffer.setSize (numChannels, numSamples, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, sampleFrom (input));

        processor.processBlock (buffer, midi);
    }

    // Then a quiet sine: whatever came before, the output is a number again.
    for (int done = 0; done < 256;)
    {
        const int numSamples = juce::jmin (maximumBlockSize, 256 - done);
        buffer.setSize (numChannels, numSamples, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, 0.25f * std::sin (0.05f * (float) (done + i)));

        processor.processBlock (buffer, midi);
        done += numSamples;

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                fuzzing::require (std::isfinite (buffer.getSample (channel, i)));
    }

    requireFiniteMeters (processor);
    processor.releaseResources();
    return 0;
}
