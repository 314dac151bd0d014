#pragma once

namespace juce
{
class AudioProcessor;
} // namespace juce

// What the framework's VST3 wrapper needs from the plug-in beyond its processor: reports it
// would otherwise leave the host without (Vst3Adapter.cpp says which and why).
namespace veskVst3
{
// Right after the wrapper made the instance, before it is used.
void attach (juce::AudioProcessor& processor);
} // namespace veskVst3
