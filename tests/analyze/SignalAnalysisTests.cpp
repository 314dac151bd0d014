// Reading levels out of audio: the sine fit and the spectrum, against signals of known content.

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

std::vector<float> tone (int length, double frequency, double amplitude, double offset = 0.0, double phase = 0.3)
{
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = (float) (offset + amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate + phase));
    return samples;
}
} // namespace

TEST (SignalAnalysis, theFitReadsAToneOverAWindowOfNoWholeCycles)
{
    // 97 Hz over 1234 samples: about 2.5 cycles, plus a constant, which the fit must ignore.
    auto samples = tone (1234, 97.0, 0.25, 0.1);
    const auto fit = analyze::fitTone (samples.data(), 1234, 97.0, rate);
    EXPECT_NEAR (fit.amplitude, 0.25, 1e-6);
    EXPECT_NEAR (fit.residualRms, 0.0, 1e-6);

    // A second tone at a tenth of the level is what remains: its RMS is 0.025 / √2.
    const auto other = tone (48000, 3000.0, 0.025);
    samples = tone (48000, 1000.0, 0.25);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] += other[i];
    const auto mixed = analyze::fitTone (samples.data(), 48000, 1000.0, rate);
    EXPECT_NEAR (mixed.amplitude, 0.25, 1e-6);
    EXPECT_NEAR (mixed.residualRms, 0.025 / std::sqrt (2.0), 1e-6);
}

TEST (SignalAnalysis, aSineOnABinReadsItsPeakLevelInTheSpectrum)
{
    // 15 kHz is bin 5120 of a 16384-point spectrum at 48 kHz; half scale is -6.02 dB.
    const auto samples = tone (16384, 15000.0, 0.5);
    const auto spectrum = analyze::amplitudeSpectrumDb (samples.data(), 14);
    ASSERT_EQ (spectrum.size(), 8193u);
    EXPECT_NEAR (spectrum[5120], 20.0 * std::log10 (0.5), 0.01);
    // Far from the tone the window leaves nothing above the single-precision floor.
    EXPECT_LT (spectrum[1024], -120.0f);
}
