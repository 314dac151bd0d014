/*
 * Gives each renderer test an empty folder of its own under the test process's temporary HOME,
 * made in SetUp and removed in TearDown, along with helpers the tests share. `run` drives the
 * command line inside this process and captures its exit status and both output streams. `read`
 * and `write` move audio through the renderer's own file code. `impulse`, `pulse`, `peakIndex` and
 * `same` build test signals and compare results bit for bit.
 */
#pragma once

// A folder of its own for every test of the renderer, and the calls its tests share.

#include "AudioFiles.h"
#include "RenderCommand.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace rendertest
{
// The same channels and lengths, and the same bits in every sample.
inline bool same (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Shape is checked first, so the memcmp below never reads past the end of the shorter buffer.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    // Raw bytes are compared, so -0.0 and 0.0 count as different, and a NaN matches an identical
    // NaN, unlike with float ==.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

struct RenderRun
{
    int status = -1;
    std::string out, err;
};

// A folder of its own for every test, inside the test process's temporary HOME.
class RenderFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The path is temporaryHome/render/<suite>/<test>, so no two tests share a folder.
        folder = juce::File (testsupport::temporaryHome()).getChildFile ("render").getChildFile (test->test_suite_name()).getChildFile (test->name());
        // Removes whatever an earlier, interrupted run left there, so each test starts from an
        // empty folder.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    RenderRun run (const juce::StringArray& arguments) const
    {
        std::ostringstream out, err;
        render::Console console { out, err, false };
        RenderRun result;
        // The command runs in this process, with the console writing into the two string streams
        // instead of the terminal.
        result.status = render::runCommandLine (arguments, console);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    static render::AudioData read (const juce::File& source)
    {
        render::AudioData data;
        const auto result = render::readAudioFile (source, data);
        // EXPECT rather than ASSERT, so a failed read still returns the empty data and the test
        // goes on.
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return data;
    }

    static void write (const juce::File& target, const juce::AudioBuffer<float>& audio, double rate, int bits = 32)
    {
        const auto result = render::writeWavFile (target, audio, rate, bits);
        // A failed ASSERT returns only from write itself, so the caller keeps running unless it
        // checks for a fatal failure.
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    static juce::AudioBuffer<float> impulse (int channels, int length, int position, float height)
    {
        juce::AudioBuffer<float> audio (channels, length);
        audio.clear();
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, position, height);
        return audio;
    }

    // A smooth pulse, well inside the band of every oversampler, centred on `position`.
    static juce::AudioBuffer<float> pulse (int length, int position)
    {
        juce::AudioBuffer<float> audio (1, length);
        audio.clear();
        // Sets 33 samples, from position-16 to position+16, as a raised cosine: 0.02 at i = 0 and
        // 0 at i = ±16. Position must be at least 16 samples from either end.
        for (int i = -16; i <= 16; ++i)
            audio.setSample (0, position + i, 0.02f * (0.5f + 0.5f * std::cos (juce::MathConstants<float>::pi * (float) i / 16.0f)));
        return audio;
    }

    static int peakIndex (const juce::AudioBuffer<float>& audio)
    {
        const auto* samples = audio.getReadPointer (0);
        // Index of the first sample of channel 0 with the largest absolute value; for an empty
        // buffer max_element returns the end, which gives 0.
        return static_cast<int> (std::max_element (samples, samples + audio.getNumSamples(),
                                                   [] (float a, float b) { return std::abs (a) < std::abs (b); })
                                 - samples);
    }

    juce::File folder;
};
} // namespace rendertest
