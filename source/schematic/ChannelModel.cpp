/*
 * Builds one channel from fixed component values and runs it sample by sample. prepare sets every
 * coefficient for the rate, fills the three tone cells from constant tables and then clears all
 * state. processSample runs the chain in order: input coupling, filter and amplifier, then the
 * three cells lit by the previous light, then the lamp and LDR, the divider, and the output stage.
 * processSamples repeats it and keeps running maxima.
 */
#include "schematic/ChannelModel.h"

namespace schematic
{
namespace
{
    struct ToneCellValues
    {
        double r1, c1, r2, c2, r3, c3;
        float gain, outputScale, ldrSensitivity;
    };

    // Every cell amplifier runs on a 14 V rail and slews 13 V/us.
    constexpr float cellRailVolts = 14.0f;
    constexpr float cellSlewVoltsPerMicrosecond = 13.0f;

    // The high cell reacts most to light. At full light its drive is divided by 1.28, against 1.18
    // for the low cell.
    constexpr ToneCellValues lowCellValues { 20000.0, 2.2e-6, 20000.0, 6.8e-9, 1800.0, 6.8e-9, 3.4f, 0.22f, 0.18f };
    constexpr ToneCellValues midCellValues { 510.0, 6.8e-7, 20000.0, 6.8e-10, 20000.0, 6.8e-10, 2.8f, 0.21f, 0.24f };
    constexpr ToneCellValues highCellValues { 510.0, 6.8e-7, 20000.0, 2.2e-10, 20000.0, 2.2e-10, 2.4f, 0.2f, 0.28f };

    // cell.prepare runs only after every table value and the shared rail and slew have been copied
    // in.
    void prepareToneCell (ToneCell& cell, const ToneCellValues& values, double sampleRate)
    {
        cell.r1 = values.r1;
        cell.c1 = values.c1;
        cell.r2 = values.r2;
        cell.c2 = values.c2;
        cell.r3 = values.r3;
        cell.c3 = values.c3;
        cell.gain = values.gain;
        cell.outputScale = values.outputScale;
        cell.ldrSensitivity = values.ldrSensitivity;
        cell.railVolts = cellRailVolts;
        cell.slewVoltsPerMicrosecond = cellSlewVoltsPerMicrosecond;
        cell.prepare (sampleRate);
    }

    // The amplifiers' gains around their stages, and 1/7 as the float the circuit uses.
    constexpr float inputAmpGain = 8.0f;
    // Each scale is the reciprocal of its amplifier's gain, 1/8 and 1/7. The amplifier works at
    // the larger level, and its output is brought back afterwards.
    constexpr float inputAmpScale = 0.125f;
    constexpr float outputAmpGain = 7.0f;
    constexpr float outputAmpScale = 0.14285715f;
} // namespace

float gainReductionDbFor (float gain)
{
    // log10(1) is exactly 0: without depth the divider's gain is 1 and needs no logarithm.
    const float gainDb = gain == 1.0f ? 0.0f : 20.0f * maths::log10 (gain);
    // A gain of 0.5 gives about 6.02 dB. Gains at or below 0.001, and any gain of 0 or less, read
    // as 60 dB.
    return gain > 0.0f ? -std::max (gainDb, -60.0f) : 60.0f;
}

void ChannelModel::prepare (double sampleRate)
{
    inputCoupling.coefficient = highPassCoefficient (1.034, sampleRate);
    interstageCoupling.coefficient = highPassCoefficient (0.024017, sampleRate);
    outputCoupling.coefficient = highPassCoefficient (0.044, sampleRate);

    inputFilter.coefficient = lowPassCoefficient (1.0978e-6, sampleRate);
    outputFilter.coefficient = lowPassCoefficient (4.4e-6, sampleRate);

    inputAmp.prepare (sampleRate, 24.0f, 1.6f, 1.0e7f);
    outputAmp.prepare (sampleRate, 14.0f, 1.85f, 1.3e7f);

    opticalCell.prepare (sampleRate);

    prepareToneCell (lowCell, lowCellValues, sampleRate);
    prepareToneCell (midCell, midCellValues, sampleRate);
    prepareToneCell (highCell, highCellValues, sampleRate);

    // Reset comes last, so the new coefficients start from cleared state.
    reset();
}

void ChannelModel::reset()
{
    inputCoupling.reset();
    interstageCoupling.reset();
    outputCoupling.reset();
    inputFilter.reset();
    outputFilter.reset();
    inputAmp.reset();
    outputAmp.reset();
    opticalCell.reset();
    lowCell.reset();
    midCell.reset();
    highCell.reset();
    lastGainReductionDb = 0.0f;
}

void ChannelModel::setThermalSpeed (float speed)
{
    opticalCell.setThermalSpeed (speed);
}

float ChannelModel::processSample (float x, const ChannelControls& controls)
{
    const float u = controls.inputGain * x;
    const float h = interstageCoupling.process (inputCoupling.process (u));
    const float p = inputFilter.process (h * controls.preDriveGain);
    const float v = inputAmpScale * inputAmp.process (inputAmpGain * p);

    // The cells see the light the LDR had after the previous sample.
    const float light = opticalCell.ldr;
    const float low = lowCell.process (v, controls.lowWeight, controls.cellDrive, light);
    const float mid = midCell.process (v, controls.midWeight, controls.cellDrive, light);
    const float high = highCell.process (v, controls.highWeight, controls.cellDrive, light);

    auto& cell = opticalCell;
    // Higher bands heat the lamp more. With every signal at 0.5 and lampDrive 1, the heat is 0.5 ×
    // 2.35 = 1.175.
    cell.follow (controls.lampDrive
                 * (0.22f * std::abs (v) + 0.45f * std::abs (low) + 0.72f * std::abs (mid) + 0.96f * std::abs (high)));

    // The clamp keeps dark in 0..1: it is 0 when the LDR is fully lit and 1 when it is dark.
    const float dark = 1.0f - std::clamp (cell.ldr, 0.0f, 1.0f);
    cell.resistance = OpticalCell::litResistance
                    + (OpticalCell::darkResistance - OpticalCell::litResistance) * maths::ldrPower (dark);

    const float ratio = cell.resistance / (cell.resistance + OpticalCell::seriesResistance);
    // Depth 0 keeps the gain at 1 whatever the ratio. At depth 0.5, a ratio of 0.5 gives 0.75.
    cell.gain = 1.0f + controls.opticalDepth * (ratio - 1.0f);

    // The bracketed order matches the lane kernel's sum, so both produce the same floats.
    const float sum = (((v + low) + mid) + high) * cell.gain * controls.outputGain;
    const float w = outputAmp.process (outputAmpGain * outputFilter.process (sum)) * outputAmpScale;
    const float y = outputCoupling.process (w);

    lastGainReductionDb = gainReductionDbFor (cell.gain);
    return y;
}

// Both maxima are only raised, never lowered. The caller sets their starting values, and they
// carry on across calls.
void ChannelModel::processSamples (float* samples, size_t numSamples, const ChannelControls& controls,
                                   float& largestGainReductionDb, float& largestLight)
{
    for (size_t i = 0; i < numSamples; ++i)
    {
        samples[i] = processSample (samples[i], controls);
        largestGainReductionDb = std::max (largestGainReductionDb, lastGainReductionDb);
        largestLight = std::max (largestLight, opticalCell.ldr);
    }
}
} // namespace schematic
