#include "schematic/ChannelPair.h"

#include "schematic/ChannelKernel.h"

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

// The kernel with its eight lanes in pairs of four-lane vectors.
[[gnu::flatten]] void processChannelsInFourLanes (ChannelModel* const models[2], float* const samples[2],
                                                  size_t numChannels, size_t numSamples,
                                                  const ChannelControls& controls, RunReadings& readings)
{
    lanes::runChannelKernel<lanes::Float4x2> (models, samples, numChannels, numSamples, controls, readings);
}

#if ! defined(__x86_64__)
void processChannelsInEightLanes (ChannelModel* const models[2], float* const samples[2], size_t numChannels,
                                  size_t numSamples, const ChannelControls& controls, RunReadings& readings)
{
    processChannelsInFourLanes (models, samples, numChannels, numSamples, controls, readings);
}
#endif
} // namespace schematic
