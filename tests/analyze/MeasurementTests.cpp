// The analyzer's figures against what the circuit says, measured through the real processor.

#include "Measurements.h"
#include "ProcessorWithSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double gainNear (const analyze::ResponseCurve& curve, double frequency)
{
    size_t nearest = 0;
    for (size_t i = 0; i < curve.frequencies.size(); ++i)
        if (std::abs (std::log (curve.frequencies[i] / frequency)) < std::abs (std::log (curve.frequencies[nearest] / frequency)))
            nearest = i;
    return curve.gainsDb[nearest];
}

double decibels (double gain) { return 20.0 * std::log10 (gain); }
} // namespace

TEST (Measurements, theMidBandGainAtTheDefaultsIsTheCircuitsGainLessTheOutputTrim)
{
    // Input stage 1.7360 times output stage 1.9438, with the output trim's default of
    // -9.98 dB: +0.58 dB. At 0 dB the three cells add nothing, so the middle is flat.
    const double expected = decibels (1.7360 * 1.9438) - 9.98;
    auto processor = processorWith ({});
    analyze::ResponseCurve curve;
    ASSERT_TRUE (analyze::measureResponse (*processor, -60.0, curve).wasOk());
    ASSERT_EQ (curve.frequencies.size(), 31u);
    EXPECT_NEAR (curve.frequencies.front(), 20.0, 1e-9);
    EXPECT_NEAR (curve.frequencies.back(), 20000.0, 1e-6);

    EXPECT_NEAR (gainNear (curve, 1000.0), expected, 0.03);
    for (const double frequency : { 200.0, 500.0, 2000.0, 5000.0 })
        EXPECT_NEAR (gainNear (curve, frequency), gainNear (curve, 1000.0), 0.1) << frequency << " Hz";

    // A boosted low cell lifts the lows well above the middle: the response sees the bands.
    auto boosted = processorWith ({ { "low", "12" } });
    analyze::ResponseCurve lifted;
    ASSERT_TRUE (analyze::measureResponse (*boosted, -60.0, lifted).wasOk());
    EXPECT_GT (gainNear (lifted, 100.0) - gainNear (curve, 100.0), 3.0);
}

TEST (Measurements, aDarkCellAtFullDepthReadsItsDividersGainReduction)
{
    // 220 kΩ against 22 kΩ: a gain of 220000 / 242000, 0.83 dB of reduction, on silence.
    const double expected = -decibels (220000.0 / 242000.0);
    auto processor = processorWith ({ { "opto", "100%" } });
    analyze::BurstTrace trace;
    ASSERT_TRUE (analyze::measureBurst (*processor, 0.5f, trace).wasOk());

    const render::MeterReading* beforeBurst = nullptr;
    for (const auto& reading : trace.meters)
        if (reading.endSample <= juce::roundToInt (trace.burstStartSeconds * analyze::analysisRate))
            beforeBurst = &reading;
    ASSERT_NE (beforeBurst, nullptr);
    EXPECT_NEAR (beforeBurst->gainReductionDb, expected, 0.005);
    EXPECT_EQ (beforeBurst->lampLevel, 0.0f);

    // The transfer's quietest step barely lights the cell.
    std::vector<analyze::TransferPoint> points;
    ASSERT_TRUE (analyze::measureTransfer (*processor, points).wasOk());
    ASSERT_FALSE (points.empty());
    EXPECT_NEAR (points.front().gainReductionDb, expected, 0.02);
    EXPECT_GT (points.back().gainReductionDb, points.front().gainReductionDb + 1.0);
}

TEST (Measurements, theLampsFallLiesBetweenTheThermalExtremes)
{
    // The cell's slowest element, the LDR's fall, takes 860 ms at speed 0 and 140 ms at 1.
    auto processor = processorWith ({});
    analyze::BurstTrace trace;
    ASSERT_TRUE (analyze::measureBurst (*processor, 0.5f, trace).wasOk());
    EXPECT_GT (trace.decayMs, 140.0);
    EXPECT_LT (trace.decayMs, 860.0);
    EXPECT_GT (trace.riseMs, 0.0);
    EXPECT_LT (trace.riseMs, trace.decayMs);
}

TEST (Measurements, harmonicDistortionRisesWithDrive)
{
    double previous = -1.0;
    for (const auto* drive : { "0%", "50%", "100%" })
    {
        auto processor = processorWith ({ { "drive", drive } });
        analyze::Harmonics harmonics;
        ASSERT_TRUE (analyze::measureHarmonics (*processor, -12.0, harmonics).wasOk());
        EXPECT_GT (harmonics.thdPercent, previous) << "drive " << drive;
        EXPECT_GE (harmonics.thdPlusNoisePercent, harmonics.thdPercent * 0.999) << "drive " << drive;
        previous = harmonics.thdPercent;
    }
}

TEST (Measurements, oversamplingRemovesTheAliasOfTheThirdHarmonic)
{
    auto processor = processorWith ({ { "drive", "60%" } });
    analyze::AliasSpectrum plain, sixteen;
    ASSERT_TRUE (analyze::measureAliasing (*processor, 0, plain).wasOk());
    ASSERT_TRUE (analyze::measureAliasing (*processor, 4, sixteen).wasOk());
    EXPECT_EQ (plain.factor, 1);
    EXPECT_EQ (sixteen.factor, 16);

    // A symmetric saturator makes odd harmonics; the third, 45 kHz, folds to 48 - 45 = 3 kHz.
    EXPECT_NEAR (plain.strongestAliasHz, 3000.0, 1.0);
    EXPECT_LT (sixteen.strongestAliasDb, plain.strongestAliasDb - 40.0);

    // The measurement puts the oversampling choice back.
    const auto* parameter = processor->getParameters()[9];
    EXPECT_EQ (parameter->getCurrentValueAsText(), "4x");
}
