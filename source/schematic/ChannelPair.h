#pragma once

#include "schematic/ChannelModel.h"

#include <cstddef>

namespace schematic
{
// What one run of the models leaves for the meters: the smallest divider gain and the
// largest LDR value after any sample of any channel.
struct RunReadings
{
    float smallestGain = 1.0f;
    float largestLight = 0.0f;
};

// The vector widths the channel kernels come in: four floats on every processor, eight on
// x86-64 processors with AVX2. Both give the same bits.
enum class LaneWidth
{
    four,
    eight
};

bool canRun (LaneWidth width);

// The widest kernel this processor runs.
LaneWidth widestLaneWidth();

// One or two channel models over their samples in place, the channels side by side in
// vector lanes and the three tone cells of both channels in lanes of their own. Every lane
// does exactly the arithmetic of ChannelModel::processSample, so the samples, the models'
// states and the readings come out bit for bit as when each model runs sample by sample;
// lastGainReductionDb is set once, from the last sample's gain. With one channel,
// models[1] and samples[1] are not used.
void processChannels (ChannelModel* const models[2], float* const samples[2], size_t numChannels, size_t numSamples,
                      const ChannelControls& controls, RunReadings& readings);

// The same with a given kernel, which canRun() must allow.
void processChannels (ChannelModel* const models[2], float* const samples[2], size_t numChannels, size_t numSamples,
                      const ChannelControls& controls, RunReadings& readings, LaneWidth width);

// The kernels themselves.
void processChannelsInFourLanes (ChannelModel* const models[2], float* const samples[2], size_t numChannels,
                                 size_t numSamples, const ChannelControls& controls, RunReadings& readings);
void processChannelsInEightLanes (ChannelModel* const models[2], float* const samples[2], size_t numChannels,
                                  size_t numSamples, const ChannelControls& controls, RunReadings& readings);
} // namespace schematic
