#pragma once

#include "OutputFiles.h"

#include <JuceHeader.h>

// Reading WAV and AIFF files and writing WAV files for the renderer.
namespace render
{
struct AudioData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

// The whole file. Fails with a message naming the file for a missing or unreadable file
// and for anything that is not WAV or AIFF.
juce::Result readAudioFile (const juce::File& file, AudioData& data);

// A WAV file's content (32: float, 16 and 24: integer PCM), for tools::OutputFiles::write.
tools::OutputFiles::ContentWriter wavContent (const juce::AudioBuffer<float>& samples, double sampleRate, int bits);

// Writes one WAV file on its own, checked and published as every output of the tools is.
juce::Result writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits);
} // namespace render
