// The kernel in eight-lane vectors, built for AVX2 (x86-64 only) and run only where the
// processor has it.

#include "schematic/ChannelKernel.h"
#include "schematic/ChannelPair.h"

#if defined(__x86_64__)
    #if ! defined(__AVX2__)
        #error "this file is built for AVX2"
    #endif

namespace schematic
{
[[gnu::flatten]] void processChannelsInEightLanes (ChannelModel* const models[2], float* const samples[2],
                                                   size_t numChannels, size_t numSamples,
                                                   const ChannelControls& controls, RunReadings& readings)
{
    lanes::runChannelKernel<lanes::Float8> (models, samples, numChannels, numSamples, controls, readings);
}
} // namespace schematic
#endif
