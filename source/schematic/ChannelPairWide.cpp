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
// two lanes, one sample ahead: its input for sample i + 1 does not wait for the light of
// sample i, so the loop-carried chain through the lamp and the LDR runs only through the
// cells. Six cells and two input stages then cost two four-lane tanh per sample.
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

    // The first sample's input stage on its own; from then on the input amplifier runs
    // in the cells' vector.
    Float4 v = input.process (inputAt (0), controls);
    input.store (channels);
    AmplifierLanes<Float8> amplifier (amplifiers);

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

        const Float8 cellOutputs = cellFilters.outputScale * amplified;
        const Float4 lows = __builtin_shufflevector (cellOutputs, cellOutputs, 0, 1, 0, 1);
        const Float4 mids = __builtin_shufflevector (cellOutputs, cellOutputs, 2, 3, 2, 3);
        const Float4 highs = __builtin_shufflevector (cellOutputs, cellOutputs, 4, 5, 4, 5);

        optical.process (v, lows, mids, highs, controls);
        const Float4 target = output.amplifierInput (v, lows, mids, highs, optical.gain, controls);
        const Float4 y = output.output (outputAmp.process (target, tanhOfPair));
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];

        v = InputStageLanes::core (__builtin_shufflevector (amplified, amplified, 6, 7, 6, 7));
    }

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
