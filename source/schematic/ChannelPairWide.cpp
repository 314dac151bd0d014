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
// right, high left, high right }, and the output amplifier of both channels takes the
// last two lanes, one sample behind: its input for sample i is ready when the cells of
// sample i + 1 start. Each sample then costs two four-lane tanh for six cells and two
// output stages.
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

    const ChannelElements channels { &left, &right, &left, &right };
    const LaneElements<ToneCell, 8> cells { &left.lowCell,  &right.lowCell,  &left.midCell,  &right.midCell,
                                            &left.highCell, &right.highCell, &left.highCell, &right.highCell };
    const LaneElements<OpAmpStage, 8> amplifiers { &left.lowCell.amplifier,  &right.lowCell.amplifier,
                                                   &left.midCell.amplifier,  &right.midCell.amplifier,
                                                   &left.highCell.amplifier, &right.highCell.amplifier,
                                                   &left.outputAmp,          &right.outputAmp };

    InputStageLanes input (channels);
    OpticalCellLanes optical (channels, readings);
    OutputStageLanes output (channels);
    ToneCellFilterLanes<Float8> cellFilters (cells);
    AmplifierLanes<Float8> amplifier (amplifiers);

    const Float8 weights { controls.lowWeight,  controls.lowWeight,  controls.midWeight,  controls.midWeight,
                           controls.highWeight, controls.highWeight, controls.highWeight, controls.highWeight };
    const Float8 cellDrive = Float8 {} + controls.cellDrive;
    const Int8 outputLanes { 0, 0, 0, 0, 0, 0, -1, -1 };
    const auto widen = [] (Float4 x) { return __builtin_shufflevector (x, x, 0, 1, 0, 1, 0, 1, 0, 1); };
    const auto tanh = [] (Float8 x) { return maths::tanh (x); };

    Float4 outputTarget {}; // the output amplifier's input for the previous sample
    for (size_t i = 0; i < numSamples; ++i)
    {
        const Float4 v = input.process (Float4 { leftSamples[i], rightSamples[i], leftSamples[i], rightSamples[i] }, controls);

        // The cells see the light the LDR had after the previous sample.
        const Float8 cellInput = cellFilters.amplifierInput (widen (v), weights, cellDrive, widen (optical.ldr));
        const Float8 outputState = amplifier.state;
        const Float8 amplified = amplifier.process (select (outputLanes, widen (outputTarget), cellInput), tanh);

        if (i > 0)
        {
            const Float4 y = output.output (__builtin_shufflevector (amplified, amplified, 6, 7, 6, 7));
            leftSamples[i - 1] = y[0];
            rightSamples[i - 1] = y[1];
        }
        else
        {
            // There is no previous sample: the output amplifier keeps its state.
            amplifier.state = select (outputLanes, outputState, amplifier.state);
        }

        const Float8 cellOutputs = cellFilters.outputScale * amplified;
        const Float4 lows = __builtin_shufflevector (cellOutputs, cellOutputs, 0, 1, 0, 1);
        const Float4 mids = __builtin_shufflevector (cellOutputs, cellOutputs, 2, 3, 2, 3);
        const Float4 highs = __builtin_shufflevector (cellOutputs, cellOutputs, 4, 5, 4, 5);

        optical.process (v, lows, mids, highs, controls);
        outputTarget = output.amplifierInput (v, lows, mids, highs, optical.gain, controls);
    }

    input.store (channels);
    optical.store (channels, readings);
    cellFilters.store (cells);
    amplifier.store (amplifiers);

    // The last sample's output stage.
    AmplifierLanes<Float4> outputAmp (elementsOf (channels, &ChannelModel::outputAmp));
    const Float4 y = output.output (outputAmp.process (outputTarget, tanhOfPair));
    leftSamples[numSamples - 1] = y[0];
    rightSamples[numSamples - 1] = y[1];
    outputAmp.store (elementsOf (channels, &ChannelModel::outputAmp));
    output.store (channels);

    left.lastGainReductionDb = gainReductionDbFor (left.opticalCell.gain);
    right.lastGainReductionDb = gainReductionDbFor (right.opticalCell.gain);
}
} // namespace schematic
#endif
