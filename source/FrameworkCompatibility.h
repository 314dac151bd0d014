#pragma once

#include <JuceHeader.h>

#include <memory>

// The JUCE releases this code builds with (Debian's 7.0.5 and the 8.0 series) changed some
// interfaces in the middle of a series, so each difference is tied to the exact release that
// introduced it.
#define VESK_JUCE_AT_LEAST(major, minor, build)                                                          \
    (JUCE_MAJOR_VERSION > (major)                                                                        \
     || (JUCE_MAJOR_VERSION == (major)                                                                   \
         && (JUCE_MINOR_VERSION > (minor) || (JUCE_MINOR_VERSION == (minor) && JUCE_BUILDNUMBER >= (build)))))

namespace vesk
{
// A writer of the given format, or null when the format cannot write these settings. On
// success the writer owns the stream and `stream` is left null; on failure it keeps it.
// With 32 bits, formats that support it write floating-point samples.
std::unique_ptr<juce::AudioFormatWriter> createAudioFormatWriter (juce::AudioFormat& format,
                                                                  std::unique_ptr<juce::OutputStream>& stream,
                                                                  double sampleRate, int numChannels, int bitsPerSample);
} // namespace vesk

#if JUCE_LINUX || JUCE_BSD
// The framework's Linux message loop, one message at a time (juce_events); JUCE 8 moved it into
// juce::detail.
namespace juce
{
 #if JUCE_MAJOR_VERSION >= 8
namespace detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace detail
 #else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
 #endif
} // namespace juce

namespace vesk
{
// Handles every message waiting in the framework's queue on this thread, then returns: a host
// that owns the event loop (an LV2 UI's idle call) runs the framework's messages this way.
inline void dispatchWaitingFrameworkMessages()
{
   #if JUCE_MAJOR_VERSION >= 8
    while (juce::detail::dispatchNextMessageOnSystemQueue (true)) {}
   #else
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
   #endif
}
} // namespace vesk
#endif
