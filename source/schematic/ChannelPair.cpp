#include "schematic/ChannelPair.h"

#include "schematic/ChannelLanes.h"

namespace schematic
{
bool canRun (LaneWidth width)
{
    if (width == LaneWidth::four)
        return true;
#if defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports ("avx2");
    return hasAvx2;
#else
    return false;
#endif
}

LaneWidth widestLaneWidth()
{
    return canRun (LaneWidth::eight) ? LaneWidth::eight : LaneWidth::four;
}

void processChannels (ChannelModel* const models[2], float* const samples[2], size_t numChannels, size_t numSamples,
                      const ChannelControls& controls, RunReadings& readings, LaneWidth width)
{
    if (width == LaneWidth::eight)
        processChannelsInEightLanes (models, samples, numChannels, numSamples, controls, readings);
    else
        processChannelsInFourLanes (models, samples, numChannels, numSamples, controls, readings);
}

void processChannels (ChannelModel* const models[2], float* const samples[2], size_t numChannels, size_t numSamples,
                      const ChannelControls& controls, RunReadings& readings)
{
    static const LaneWidth widest = widestLaneWidth();
    processChannels (models, samples, numChannels, numSamples, controls, readings, widest);
}

// Four lanes: the stages around the cells as { left, right, left, right }, the cells as
// { low left, low right, mid left, mid right } and { high left, high right, high left,
// high right }.
void processChannelsInFourLanes (ChannelModel* const models[2], float* const samples[2], size_t numChannels,
                                 size_t numSamples, const ChannelControls& controls, RunReadings& readings)
{
    using namespace lanes;
    ChannelModel& left = *models[0];
    ChannelModel& right = numChannels > 1 ? *models[1] : left;
    float* const leftSamples = samples[0];
    float* const rightSamples = numChannels > 1 ? samples[1] : samples[0];

    const ChannelElements channels { &left, &right, &left, &right };
    const LaneElements<ToneCell, 4> lowAndMid { &left.lowCell, &right.lowCell, &left.midCell, &right.midCell };
    const LaneElements<ToneCell, 4> high { &left.highCell, &right.highCell, &left.highCell, &right.highCell };

    InputStageLanes input (channels);
    OpticalCellLanes optical (channels, readings);
    OutputStageLanes output (channels);
    AmplifierLanes<Float4> outputAmp (elementsOf (channels, &ChannelModel::outputAmp));
    ToneCellFilterLanes<Float4> lowMidFilters (lowAndMid), highFilters (high);
    AmplifierLanes<Float4> lowMidAmps (elementsOf (lowAndMid, &ToneCell::amplifier));
    AmplifierLanes<Float4> highAmps (elementsOf (high, &ToneCell::amplifier));

    const Float4 lowMidWeights { controls.lowWeight, controls.lowWeight, controls.midWeight, controls.midWeight };
    const Float4 highWeights = broadcast (controls.highWeight);
    const Float4 cellDrive = broadcast (controls.cellDrive);
    const auto tanhOfAll = [] (Float4 x) { return maths::tanh (x); };

    for (size_t i = 0; i < numSamples; ++i)
    {
        const Float4 v = input.process (Float4 { leftSamples[i], rightSamples[i], leftSamples[i], rightSamples[i] }, controls);

        // The cells see the light the LDR had after the previous sample.
        const Float4 lowMid = lowMidFilters.outputScale
                            * lowMidAmps.process (lowMidFilters.amplifierInput (v, lowMidWeights, cellDrive, optical.ldr), tanhOfAll);
        const Float4 highs = highFilters.outputScale
                           * highAmps.process (highFilters.amplifierInput (v, highWeights, cellDrive, optical.ldr), tanhOfPair);
        const Float4 lows = __builtin_shufflevector (lowMid, lowMid, 0, 1, 0, 1);
        const Float4 mids = __builtin_shufflevector (lowMid, lowMid, 2, 3, 2, 3);

        optical.process (v, lows, mids, highs, controls);
        const Float4 target = output.amplifierInput (v, lows, mids, highs, optical.gain, controls);
        const Float4 y = output.output (outputAmp.process (target, tanhOfPair));
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];
    }

    input.store (channels);
    optical.store (channels, readings);
    output.store (channels);
    outputAmp.store (elementsOf (channels, &ChannelModel::outputAmp));
    lowMidFilters.store (lowAndMid);
    highFilters.store (high);
    lowMidAmps.store (elementsOf (lowAndMid, &ToneCell::amplifier));
    highAmps.store (elementsOf (high, &ToneCell::amplifier));

    if (numSamples > 0)
    {
        left.lastGainReductionDb = gainReductionDbFor (left.opticalCell.gain);
        right.lastGainReductionDb = gainReductionDbFor (right.opticalCell.gain);
    }
}

#if ! defined(__x86_64__)
void processChannelsInEightLanes (ChannelModel* const models[2], float* const samples[2], size_t numChannels,
                                  size_t numSamples, const ChannelControls& controls, RunReadings& readings)
{
    processChannelsInFourLanes (models, samples, numChannels, numSamples, controls, readings);
}
#endif
} // namespace schematic
