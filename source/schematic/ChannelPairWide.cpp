// The kernel in eight-lane vectors: built for AVX2 on x86-64 and run only where the
// processor has it; elsewhere the four-lane kernel stands in.

#include "schematic/ChannelKernel.h"
#include "schematic/ChannelPair.h"

#if defined(VESK_AVX2_KERNEL) && ! defined(__AVX2__)
    #error "this file is built for AVX2"
#endif

namespace schematic
{
[[gnu::flatten]] void processChannelsInEightLanes (ChannelModel* const models[2], float* const samples[2],
                                                   size_t numChannels, size_t numSamples,
                                                   const ChannelControls& controls, RunReadings& readings)
{
#if defined(VESK_AVX2_KERNEL)
    lanes::runChannelKernel<lanes::Float8> (models, samples, numChannels, numSamples, controls, readings);
#else
    processChannelsInFourLanes (models, samples, numChannels, numSamples, controls, readings);
#endif
}
} // namespace schematic
