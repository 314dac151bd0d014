#include "FrameworkCompatibility.h"

namespace vesk
{
std::unique_ptr<juce::AudioFormatWriter> createAudioFormatWriter (juce::AudioFormat& format,
                                                                  std::unique_ptr<juce::OutputStream>& stream,
                                                                  double sampleRate, int numChannels, int bitsPerSample)
{
    if (stream == nullptr)
        return {};

#if VESK_JUCE_AT_LEAST(8, 0, 9)
    // "Automatic" is the older calls' choice: floating point at 32 bits where the format has it.
    return format.createWriterFor (stream, juce::AudioFormatWriterOptions()
                                               .withSampleRate (sampleRate)
                                               .withNumChannels (numChannels)
                                               .withBitsPerSample (bitsPerSample));
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
#endif
}
} // namespace vesk
