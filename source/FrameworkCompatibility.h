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
