/*
 * Reads a WAV or AIFF file whole into a float buffer, after checks on its format, channel count,
 * sample rate and length, each failing with a message naming the file. It also builds the callback
 * that writes WAV content into a stream handed over by tools::OutputFiles. writeWavFile runs that
 * callback through the check, write and publish steps for one file.
 */
#include "AudioFiles.h"
#include "FrameworkCompatibility.h"

namespace render
{
juce::Result readAudioFile (const juce::File& file, AudioData& data)
{
    const auto name = "input file \"" + file.getFullPathName() + "\"";

    if (file.isDirectory())
        return juce::Result::fail ("cannot read " + name + ": it is a folder");
    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read " + name + ": no such file");

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return juce::Result::fail ("cannot read " + name + ": " + stream->getStatus().getErrorMessage());

    // Only the two formats the renderer promises, recognised by their content.
    juce::OwnedArray<juce::AudioFormat> formats;
    formats.add (new juce::WavAudioFormat());
    formats.add (new juce::AiffAudioFormat());

    std::unique_ptr<juce::AudioFormatReader> reader;
    for (auto* format : formats)
    {
        // Each probe may have read bytes, so the stream is rewound before the next format tries
        // it.
        stream->setPosition (0);
        // With false, a failed probe leaves the stream owned here, so the next format can reuse
        // it.
        reader.reset (format->createReaderFor (stream.get(), false));
        if (reader != nullptr)
        {
            stream.release(); // the reader owns it now
            break;
        }
    }

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + name + ": not a WAV or AIFF file");

    const auto channels = static_cast<int> (reader->numChannels);
    if (channels < 1 || channels > 2)
        return juce::Result::fail ("cannot use " + name + ": it has " + juce::String (channels)
                                   + " channels; the plug-in takes mono or stereo");
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
        return juce::Result::fail ("cannot use " + name + ": its sample rate " + juce::String (reader->sampleRate)
                                   + " Hz is outside 8000..768000 Hz");
    // The length is capped at half the int maximum, so the cast to int below cannot overflow.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        return juce::Result::fail ("cannot use " + name + ": it is too long");

    const auto length = static_cast<int> (reader->lengthInSamples);
    data.samples.setSize (channels, length);
    data.sampleRate = reader->sampleRate;

    // An empty file skips the read and leaves a zero-length buffer. The right channel is requested
    // only for stereo.
    if (length > 0 && ! reader->read (&data.samples, 0, length, 0, true, channels > 1))
        return juce::Result::fail ("cannot read " + name + ": its audio data is damaged");

    return juce::Result::ok();
}

tools::OutputFiles::ContentWriter wavContent (const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    // samples is captured by reference, so the buffer must outlive the moment the writer is
    // called.
    return [&samples, sampleRate, bits] (std::unique_ptr<juce::OutputStream>& stream)
    {
        juce::WavAudioFormat wav;
        const auto writer = vesk::createAudioFormatWriter (wav, stream, sampleRate, samples.getNumChannels(), bits);
        if (writer == nullptr)
            return juce::Result::fail ("no WAV writer for " + juce::String (samples.getNumChannels()) + " channels at "
                                       + juce::String (bits) + " bits");
        if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()) || ! writer->flush())
            return juce::Result::fail ("the disk refused the data");
        return juce::Result::ok(); // the writer completes the header when it is destroyed
    };
}

juce::Result writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    tools::OutputFiles outputs;
    outputs.addOutput (file, "the output");
    if (auto checked = outputs.check(); checked.failed())
        return checked;
    if (auto written = outputs.write (file, wavContent (samples, sampleRate, bits)); written.failed())
        return written;
    return outputs.publish();
}
} // namespace render
