#pragma once

#include "PluginProcessor.h"

#include <cmath>

// The engine benchmarks' common ground: 48 kHz stereo in blocks of 512, a programme with
// some level in it and the two settings they run at.
namespace benchmarkprogramme
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

// A low tone, a high tone and noise, different per channel.
inline juce::AudioBuffer<float> makeProgramme (int length)
{
    juce::AudioBuffer<float> programme (numChannels, length);
    juce::Random random (84);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const double t = i / sampleRate;
            const double x = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (80.0 + 20.0 * ch) * t)
                           + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t)
                           + 0.05 * (random.nextDouble() - 0.5);
            programme.setSample (ch, i, static_cast<float> (x));
        }
    return programme;
}

// Either the factory defaults (all bands at 0 dB, no depth) or a setting that keeps every
// part of the circuit busy: drive, all three cells, the LDR. The busy one is the slower.
inline void setControls (VeskSchematicPluginAudioProcessor& processor, int oversamplingChoice, bool busy)
{
    setParameterFromPlainValue (processor.apvts, parameterIds::oversampling, static_cast<float> (oversamplingChoice));
    if (! busy)
        return;

    setParameterFromPlainValue (processor.apvts, parameterIds::drive, 0.45f);
    setParameterFromPlainValue (processor.apvts, parameterIds::low, 3.0f);
    setParameterFromPlainValue (processor.apvts, parameterIds::presence, -2.0f);
    setParameterFromPlainValue (processor.apvts, parameterIds::air, 4.0f);
    setParameterFromPlainValue (processor.apvts, parameterIds::opto, 0.6f);
    setParameterFromPlainValue (processor.apvts, parameterIds::speed, 0.5f);
    setParameterFromPlainValue (processor.apvts, parameterIds::mix, 0.8f);
}
} // namespace benchmarkprogramme
