#pragma once

#include "schematic/HalfBandOversampler.h"

// The framework's own oversampling filters for our lanes: the half-band polyphase IIR
// stages that juce::dsp::Oversampling builds at maximum quality, and the fractional delay
// its integer-latency option adds, with the latency it reports.
namespace oversamplerDesign
{
// numStages 2x stages (0 to 4); no stages is the 1x pass-through.
schematic::OversamplerDesign halfBandAtMaximumQuality (int numStages);
} // namespace oversamplerDesign
