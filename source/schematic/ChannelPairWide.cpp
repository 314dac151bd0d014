// The eight-lane kernel, built for AVX2 (x86-64 only) and run only where the processor
// has it.

#include "schematic/ChannelPair.h"

#include "schematic/ChannelLanes.h"

#if defined(__x86_64__)
    #if ! defined(__AVX2__)
        #error "this file is built for AVX2"
    #endif

namespace schematic
{
// The three cells of both channels share one vector, { low left, low right, mid left, mid
// right, high left, high right }, and the input amplifier of both channels takes the last
// two lanes, one sample ahead. The divider's gain runs one sample behind the cells and the
// output amplifier two, so that in each sample the cells' tanh, the LDR's power law and the
// output amplifier's tanh wait for nothing of each other: the processor overlaps them, and
// the loop-carried chain through the lamp and the LDR runs only through the cells.
[[gnu::flatten]] void processChannelsInEightLanes (ChannelModel* const models[2], float* const samples[2],
                                                   size_t numChannels, size_t numSamples,
                                                   const ChannelControls& controls, RunReadings& readings)
{
    using namespace lanes;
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
    ToneCellFilterLanes<Float8> cellFilters (cells);

    const Float8 weights { controls.lowWeight,  controls.lowWeight,  controls.midWeight,  controls.midWeight,
                           controls.highWeight, controls.highWeight, controls.highWeight, controls.highWeight };
    const Float8 cellDrive = Float8 {} + controls.cellDrive;
    const Int8 inputLanes { 0, 0, 0, 0, 0, 0, -1, -1 };
    const auto widen = [] (Float4 x) { return __builtin_shufflevector (x, x, 0, 1, 0, 1, 0, 1, 0, 1); };
    const auto tanh = [] (Float8 x) { return maths::tanh (x); };

    const auto writeOutput = [&] (size_t i, Float4 amplifierInput) {
        const Float4 y = output.output (outputAmp.process (amplifierInput, tanhOfPair));
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];
    };

    // The first sample's input stage on its own; from then on the input amplifier runs
    // in the cells' vector.
    Float4 v = input.process (inputAt (0), controls);
    input.store (channels);
    AmplifierLanes<Float8> amplifier (amplifiers);

    // The previous sample's core and cell outputs, and the output amplifier's input for the
    // sample before it.
    Float4 previousCore {}, previousLows {}, previousMids {}, previousHighs {};
    Float4 pendingOutput {};

    for (size_t i = 0; i < numSamples; ++i)
    {
        const bool hasNext = i + 1 < numSamples;
        const Float4 nextInput = hasNext ? input.amplifierInput (inputAt (i + 1), controls) : Float4 {};

        // The cells see the light the LDR had after the previous sample.
        const Float8 cellInput = cellFilters.amplifierInput (widen (v), weights, cellDrive, widen (optical.ldr));
        const Float8 before = amplifier.state;
        const Float8 amplified = amplifier.process (select (inputLanes, widen (nextInput), cellInput), tanh);
        if (! hasNext)
            amplifier.state = select (inputLanes, before, amplifier.state); // no next sample to take in

        if (i > 0)
        {
            optical.updateGain (controls);
            if (i > 1)
                writeOutput (i - 2, pendingOutput);
            pendingOutput = output.amplifierInput (previousCore, previousLows, previousMids, previousHighs, optical.gain, controls);
        }

        const Float8 cellOutputs = cellFilters.outputScale * amplified;
        previousLows = __builtin_shufflevector (cellOutputs, cellOutputs, 0, 1, 0, 1);
        previousMids = __builtin_shufflevector (cellOutputs, cellOutputs, 2, 3, 2, 3);
        previousHighs = __builtin_shufflevector (cellOutputs, cellOutputs, 4, 5, 4, 5);
        optical.updateLight (v, previousLows, previousMids, previousHighs, controls);

        previousCore = v;
        v = InputStageLanes::core (__builtin_shufflevector (amplified, amplified, 6, 7, 6, 7));
    }

    // The last sample's gain, and the last two outputs.
    optical.updateGain (controls);
    if (numSamples > 1)
        writeOutput (numSamples - 2, pendingOutput);
    writeOutput (numSamples - 1, output.amplifierInput (previousCore, previousLows, previousMids, previousHighs, optical.gain, controls));

    // The input stage's filters; its amplifier is in the cells' vector.
    input.inputCoupling.store (elementsOf (channels, &ChannelModel::inputCoupling));
    input.interstageCoupling.store (elementsOf (channels, &ChannelModel::interstageCoupling));
    input.inputFilter.store (elementsOf (channels, &ChannelModel::inputFilter));
    amplifier.store (amplifiers);
    cellFilters.store (cells);
    optical.store (channels, readings);
    output.store (channels);
    outputAmp.store (elementsOf (channels, &ChannelModel::outputAmp));

    left.lastGainReductionDb = gainReductionDbFor (left.opticalCell.gain);
    right.lastGainReductionDb = gainReductionDbFor (right.opticalCell.gain);
}
} // namespace schematic
#endif
