#pragma once

#include <clap/clap.h>

#include <string>

namespace juce
{
class AudioProcessor;
class RangedAudioParameter;
class MidiBuffer;
template <typename>
class AudioBuffer;
} // namespace juce

// What the CLAP wrapper (clap-juce-extensions, compiled from a copy that cmake/Clap.cmake
// changes) asks of the plug-in beyond the framework's processor: the wrapper knows only
// juce::AudioProcessor, whose state restore cannot fail and which has no presets by location.
namespace veskClap
{
// From the plug-in's init, on the main thread: the host hears from now on when the values
// change outside its own events.
void attach (juce::AudioProcessor& processor, const clap_host* host);

// The host's main-thread callback, which the plug-in requested.
void onMainThread (juce::AudioProcessor& processor);

// One block from process(), on the audio thread. The framework's own wrappers hold the
// processor's callback lock around every block, which keeps an offline switch made from
// another thread (setNonRealtime) out of it; this wrapper does not, so the glue does.
void processBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
void processBlock (juce::AudioProcessor& processor, juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) noexcept;

// A value the host sent and the wrapper applied, on the thread that delivered it (the audio
// thread too). The wrapper does not echo a host's own change back, so a value the parameter
// does not hold as sent (not a number, beyond the range) leaves the host with a wrong copy
// unless it is told to read the values again.
void hostValueReceived (juce::AudioProcessor& processor, const juce::RangedAudioParameter* parameter, double sentValue) noexcept;

// A state block from the host; false when the plug-in refused it and nothing changed.
bool loadState (juce::AudioProcessor& processor, const void* data, int sizeInBytes);

// A preset the host's browser found through the plug-in's preset-discovery factory; false
// with a message for the user when it could not be loaded, and then nothing changed.
bool loadPreset (juce::AudioProcessor& processor, uint32_t locationKind, const char* location,
                 const char* loadKey, std::string& error);
} // namespace veskClap
