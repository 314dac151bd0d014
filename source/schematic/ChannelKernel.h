#pragma once

#include "schematic/ChannelLanes.h"

// The channel kernel, for a vector of eight lanes: { low left, low right, mid left, mid
// right, high left, high right, input left, input right }. The three cells of both
// channels share it with the input amplifier of both channels, which runs one sample
// ahead. The divider's gain runs one sample behind the cells and the output amplifier two,
// so that in each sample the cells' tanh, the LDR's power law and the output amplifier's
// tanh wait for nothing of each other: the processor overlaps them, and the loop-carried
// chain through the lamp and the LDR runs only through the cells.
namespace schematic::lanes
{
inline namespace VESK_LANES_TARGET
{
// A pair of channel values { left, right, ... } in every pair of lanes.
template <typename Cells>
Cells spread (Float4 pair);

template <>
inline Float4x2 spread<Float4x2> (Float4 x)
{
    const Float4 pair = __builtin_shufflevector (x, x, 0, 1, 0, 1);
    return { pair, pair };
}

// Lanes 2k and 2k + 1 as { left, right, left, right }.
template <size_t k>
Float4 pairAt (Float4x2 x)
{
    const Float4 half = k < 2 ? x.low : x.high;
    return __builtin_shufflevector (half, half, 2 * (k % 2), 2 * (k % 2) + 1, 2 * (k % 2), 2 * (k % 2) + 1);
}

// The cells with the last two lanes taken from a pair.
inline Float4x2 withInputLanes (Float4x2 cells, Float4 pair) { return { cells.low, __builtin_shufflevector (cells.high, pair, 0, 1, 4, 5) }; }

inline Float4x2 tanhOfCells (Float4x2 x) { return { maths::tanh (x.low), maths::tanh (x.high) }; }

#if defined(__AVX2__)
template <>
inline Float8 spread<Float8> (Float4 x)
{
    return __builtin_shufflevector (x, x, 0, 1, 0, 1, 0, 1, 0, 1);
}

template <size_t k>
Float4 pairAt (Float8 x)
{
    return __builtin_shufflevector (x, x, 2 * k, 2 * k + 1, 2 * k, 2 * k + 1);
}

inline Float8 withInputLanes (Float8 cells, Float4 pair)
{
    return __builtin_shufflevector (cells, spread<Float8> (pair), 0, 1, 2, 3, 4, 5, 8, 9);
}

inline Float8 tanhOfCells (Float8 x) { return maths::tanh (x); }
#endif

template <typename Cells>
void runChannelKernel (ChannelModel* const models[2], float* const samples[2], size_t numChannels, size_t numSamples,
                       const ChannelControls& controls, RunReadings& readings)
{
    if (numSamples == 0)
        return;

    ChannelModel& left = *models[0];
    ChannelModel& right = numChannels > 1 ? *models[1] : left;
    float* const leftSamples = samples[0];
    float* const rightSamples = numChannels > 1 ? samples[1] : samples[0];
    const auto inputAt = [&] (size_t i) { return Float4 { leftSamples[i], rightSamples[i], leftSamples[i], rightSamples[i] }; };

    const ChannelElements channels { &left, &right, &left, &right };
    const LaneElements<ToneCell, 8> cells { &left.lowCell,  &right.lowCell,  &left.midCell,  &right.midCell,
                                            &left.highCell, &right.highCell, &left.highCell, &right.highCell };
    const LaneElements<OpAmpStage, 8> amplifiers { &left.lowCell.amplifier,  &right.lowCell.amplifier,
                                                   &left.midCell.amplifier,  &right.midCell.amplifier,
                                                   &left.highCell.amplifier, &right.highCell.amplifier,
                                                   &left.inputAmp,           &right.inputAmp };

    InputStageLanes input (channels);
    OpticalCellLanes optical (channels, readings);
    OutputStageLanes output (channels);
    AmplifierLanes<Float4> outputAmp (elementsOf (channels, &ChannelModel::outputAmp));
    ToneCellFilterLanes<Cells> cellFilters (cells);

    Cells weights {};
    for (size_t lane = 0; lane < 8; ++lane)
        setLane (weights, lane, lane < 2 ? controls.lowWeight : lane < 4 ? controls.midWeight : controls.highWeight);
    const Cells cellDrive = spread<Cells> (broadcast (controls.cellDrive));
    const auto tanh = [] (Cells x) { return tanhOfCells (x); };

    const auto writeOutput = [&] (size_t i, Float4 amplifierInput) {
        const Float4 y = output.output (outputAmp.process (amplifierInput, tanhOfPair));
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];
    };

    // The first sample's input stage on its own; from then on the input amplifier runs
    // in the cells' vector.
    Float4 v = input.process (inputAt (0), controls);
    input.store (channels);
    AmplifierLanes<Cells> amplifier (amplifiers);

    // The previous sample's core and cell outputs, and the output amplifier's input for the
    // sample before it.
    Float4 previousCore {}, previousLows {}, previousMids {}, previousHighs {};
    Float4 pendingOutput {};

    for (size_t i = 0; i < numSamples; ++i)
    {
        const bool hasNext = i + 1 < numSamples;
        const Float4 nextInput = hasNext ? input.amplifierInput (inputAt (i + 1), controls) : Float4 {};

        // The cells see the light the LDR had after the previous sample.
        const Cells cellInput = cellFilters.amplifierInput (spread<Cells> (v), weights, cellDrive, spread<Cells> (optical.ldr));
        const Float4 inputState = pairAt<3> (amplifier.state);
        const Cells amplified = amplifier.process (withInputLanes (cellInput, nextInput), tanh);
        if (! hasNext)
            amplifier.state = withInputLanes (amplifier.state, inputState); // no next sample to take in

        if (i > 0)
        {
            optical.updateGain (controls);
            if (i > 1)
                writeOutput (i - 2, pendingOutput);
            pendingOutput = output.amplifierInput (previousCore, previousLows, previousMids, previousHighs, optical.gain, controls);
        }

        const Cells cellOutputs = cellFilters.outputScale * amplified;
        previousLows = pairAt<0> (cellOutputs);
        previousMids = pairAt<1> (cellOutputs);
        previousHighs = pairAt<2> (cellOutputs);
        optical.updateLight (v, previousLows, previousMids, previousHighs, controls);

        previousCore = v;
        v = InputStageLanes::core (pairAt<3> (amplified));
    }

    // The last sample's gain, and the last two outputs.
    optical.updateGain (controls);
    if (numSamples > 1)
        writeOutput (numSamples - 2, pendingOutput);
    writeOutput (numSamples - 1, output.amplifierInput (previousCore, previousLows, previousMids, previousHighs, optical.gain, controls));

    // The input stage's filters; its amplifier is in the cells' vector.
    input.storeFilters (channels);
    amplifier.store (amplifiers);
    cellFilters.store (cells);
    optical.store (channels, readings);
    output.store (channels);
    outputAmp.store (elementsOf (channels, &ChannelModel::outputAmp));

    left.lastGainReductionDb = gainReductionDbFor (left.opticalCell.gain);
    right.lastGainReductionDb = gainReductionDbFor (right.opticalCell.gain);
}
} // namespace VESK_LANES_TARGET
} // namespace schematic::lanes
