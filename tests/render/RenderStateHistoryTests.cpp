// States from before the render factor and Match level, and states carrying them, through the
// renderer: an old state renders exactly as the release before rendered it, and a state with
// both settings on renders as that release rendered it once both are back at their defaults
// (the fixtures and how they were made: fixtures/README.md).

#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace
{
using rendertest::same;

class RenderStateHistory : public rendertest::RenderFixture
{
protected:
    static juce::File fixture (const char* name) { return juce::File (VESK_RENDER_FIXTURES).getChildFile (name); }

    // The demo signal at 22050 Hz, as the fixtures were rendered, with the latency removed.
    juce::File renderDemo (const juce::String& name, const juce::StringArray& options, juce::var* summary = nullptr) const
    {
        const auto output = file (name + ".wav");
        juce::StringArray arguments { "--rate", "22050", "--out", output.getFullPathName(), "--json" };
        arguments.addArray (options);
        const auto result = run (arguments);
        EXPECT_EQ (result.status, 0) << result.err;
        if (summary != nullptr)
            *summary = juce::JSON::parse (juce::String (result.out));
        return output;
    }

    // 64-bit FNV-1a over the samples as a WAV file holds them: frame by frame, each channel's
    // 32-bit float in little-endian byte order.
    static juce::String samplesHash (const juce::AudioBuffer<float>& audio)
    {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            {
                const float sample = audio.getSample (ch, i);
                std::uint32_t bits = 0;
                std::memcpy (&bits, &sample, sizeof bits);
                for (int byte = 0; byte < 4; ++byte)
                {
                    hash ^= (bits >> (8 * byte)) & 0xffu;
                    hash *= 0x100000001b3ull;
                }
            }
        char text[17];
        std::snprintf (text, sizeof text, "%016" PRIx64, hash);
        return text;
    }

    static juce::String previousReleaseHash() { return fixture ("previous-release-render.fnv1a64").loadFileAsString().trim(); }
};

TEST_F (RenderStateHistory, AStateFromTheReleaseBeforeRendersExactlyAsThatReleaseDid)
{
    const auto old = fixture ("release-before-render-factor.state");
    ASSERT_TRUE (old.existsAsFile());
    ASSERT_EQ (previousReleaseHash().length(), 16);

    juce::var summary;
    const auto output = renderDemo ("old", { "--state", old.getFullPathName(), "--save-state", file ("resaved.state").getFullPathName() }, &summary);
    EXPECT_EQ (samplesHash (read (output).samples), previousReleaseHash());
    // "Same as playback" and Match level off: rendered at its own 2x, and saved again as it came.
    EXPECT_EQ (summary["oversampling"].toString(), "2x");
    EXPECT_EQ (summary["renderOversampling"].toString(), "2x");
    EXPECT_EQ (summary["latencySamples"].toString(), "4");
    juce::MemoryBlock before, after;
    ASSERT_TRUE (old.loadFileAsData (before));
    ASSERT_TRUE (file ("resaved.state").loadFileAsData (after));
    EXPECT_EQ (before, after) << "the block today's build saves for an old state is the old block";
}

TEST_F (RenderStateHistory, AStateWithBothSettingsAtTheirDefaultsRendersAsThePreviousReleaseRendersIt)
{
    const auto state = fixture ("render-16x-match-level-on.state");
    ASSERT_TRUE (state.existsAsFile());
    const auto output = renderDemo ("defaults", { "--state", state.getFullPathName(), "--render-oversampling", "same", "--match-level", "off" });
    EXPECT_EQ (samplesHash (read (output).samples), previousReleaseHash());
}

TEST_F (RenderStateHistory, AStateWrittenWithBothSettingsKeepsThem)
{
    const auto state = fixture ("render-16x-match-level-on.state");
    juce::var summary;
    const auto fromState = renderDemo ("state", { "--state", state.getFullPathName(), "--save-state", file ("resaved.state").getFullPathName() }, &summary);
    EXPECT_EQ (summary["oversampling"].toString(), "2x");
    EXPECT_EQ (summary["renderOversampling"].toString(), "16x");
    EXPECT_EQ (summary["latencySamples"].toString(), "6");

    const auto direct = renderDemo ("direct", { "--preset", "Tape Kiss", "--set", "drive=55%", "--set", "oversampling=16x", "--match-level", "on" });
    const auto plain = renderDemo ("plain", { "--preset", "Tape Kiss", "--set", "drive=55%", "--set", "oversampling=16x" });
    EXPECT_TRUE (same (read (fromState).samples, read (direct).samples)) << "rendered at 16x with the level matched";
    EXPECT_FALSE (same (read (direct).samples, read (plain).samples)) << "Match level changes this render";

    juce::MemoryBlock before, after;
    ASSERT_TRUE (state.loadFileAsData (before));
    ASSERT_TRUE (file ("resaved.state").loadFileAsData (after));
    EXPECT_EQ (before, after) << "both settings are saved again as they came";
}
} // namespace
