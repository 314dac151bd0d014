#include "schematic/ChannelPair.h"

#include "schematic/ChannelKernel.h"

namespace schematic
{
namespace
{
    // Asked once when the library loads, so that the audio thread never waits on the guard
    // of a function's static.
    bool processorHasAvx2()
    {
#if defined(VESK_AVX2_KERNEL)
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
#else
        return false;
#endif
    }

    const bool hasAvx2 = processorHasAvx2();
} // namespace

bool canRun (LaneWidth width)
{
    return width == LaneWidth::four || hasAvx2;
}

LaneWidth widestLaneWidth()
{
    return hasAvx2 ? LaneWidth::eight : LaneWidth::four;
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
    processChannels (models, samples, numChannels, numSamples, controls, readings, widestLaneWidth());
}

// The kernel with its eight lanes in pairs of four-lane vectors.
[[gnu::flatten]] void processChannelsInFourLanes (ChannelModel* const models[2], float* const samples[2],
                                                  size_t numChannels, size_t numSamples,
                                                  const ChannelControls& controls, RunReadings& readings)
{
    lanes::runChannelKernel<lanes::Float4x2> (models, samples, numChannels, numSamples, controls, readings);
}
} // namespace schematic
