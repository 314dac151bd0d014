/*
 * Feeds thousands of randomly mutated copies of a saved state block, a presets file and size files
 * to the processor, and checks that each outcome is either a refusal or a consistent, in-range
 * result. A seeded Mutator applies one to four random edits to each copy: byte and bit changes,
 * cuts, repeats, and token insertions or replacements. The same seed gives the same inputs on
 * every run. Each test loops iterationsPerDocument times with its own seed, then requires that the
 * outcomes it counts happened often enough, so a reader that refuses everything cannot pass. The
 * last test writes ten megabytes of random bytes to every place the processor reads.
 */
#include "PersistenceTestSupport.h"

#include <cmath>
#include <fstream>
#include <random>

// Thousands of corrupted state blocks, preset files and size files, from a fixed seed. Run
// under the address and undefined-behaviour sanitizers too (scripts/sanitizer-tests.sh),
// where any read past a buffer, overflow or runaway recursion ends the run.

using namespace persistencetest;

namespace
{
// Iterations per test. The closing checks require more than a twentieth of this, that is more than
// 150, to have taken each counted path.
constexpr int iterationsPerDocument = 3000;

// Fragments that steer a mutation towards the parsers' corners.
const std::vector<std::string> tokens {
    "<", ">", "/>", "</", "\"", "'", "=", "&", "&amp;", "&#0;", "&#xD800;", "&#x110000;", "&#99999999999;", "&#xFFFFFFFFF;",
    "<!--", "-->", "<![CDATA[", "]]>", "<?xml version=\"1.0\"?>", "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]>", "&e;",
    "PARAM", "param", "PRESET", "preset", "USER_PRESETS", "PARAMETERS", " id=\"input\"", " id=\"oversampling\"", " id=\"\"",
    " value=\"", " name=\"", " Name=\"", " currentProgram=\"", "nan", "inf", "-inf", "-", "+", ".", "e", "E",
    "1e99999999999", "-1e-99999999999", "99999999999999999999999", "0.", "1.5", "-3", "57", "\xff", "\xc3", "\xe2\x82",
    "\xef\xbb\xbf", "\xed\xa0\x80", std::string ("\0", 1), " ", "\r\n", "\t",
    "{", "}", "[", "]", ":", ",", "\"width\"", "\"height\"", "true", "null", "\\u12", "\\", "'x'",
    "<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>", "[[[[[[[[[[[[[[[[[[[[[[",
};

// Deterministic byte-level mutator: every call to below() advances one shared engine, so a failing
// iteration is reproduced from its number and the test's seed.
class Mutator
{
public:
    explicit Mutator (std::uint32_t seed) : random (seed) {}

    // Takes the bytes by value and returns the edited copy. Each edit picks a position from 0 to
    // size, where one past the end lets inserts append, and then one of seven operations. Later
    // edits work on the result of earlier ones.
    std::string mutate (std::string bytes)
    {
        // One to four edits per call.
        const int numEdits = 1 + below (4);

        for (int edit = 0; edit < numEdits; ++edit)
        {
            // For a 10-byte string this gives 0..10; on an empty string every position is 0.
            const auto position = bytes.empty() ? 0 : (size_t) below ((int) bytes.size() + 1);

            switch (below (7))
            {
                case 0: // a random byte
                    // The position may equal size, so it is clamped to the last byte; an empty
                    // string has no byte to change and is left alone.
                    if (! bytes.empty())
                        bytes[juce::jmin (position, bytes.size() - 1)] = (char) below (256);
                    break;
                case 1: // one bit
                    // Flips one of the eight bits, with the same clamping and empty-string rule as
                    // the random byte.
                    if (! bytes.empty())
                        bytes[juce::jmin (position, bytes.size() - 1)] ^= (char) (1 << below (8));
                    break;
                case 2: // a range removed
                    // erase clamps the count to what is left, and the position never exceeds size,
                    // so removing up to 15 bytes near the end neither throws nor overruns.
                    bytes.erase (position, (size_t) below (16));
                    break;
                case 3: // a range repeated
                    // substr clamps likewise: at position 10 of a 12-byte string at most 2 bytes
                    // are duplicated, and at the end the copy is empty.
                    bytes.insert (position, bytes.substr (position, (size_t) below (64)));
                    break;
                case 4: // a token inserted
                    // Inserts one of the tokens above at the position, so the string only grows.
                    bytes.insert (position, tokens[(size_t) below ((int) tokens.size())]);
                    break;
                case 5: // cut off
                    // Truncates at the position; when the position equals size nothing changes.
                    bytes.resize (position);
                    break;
                default: // a token in place of a range
                    // Up to 7 bytes, clamped at the end, are swapped for a token, so the length
                    // can shrink or grow.
                    bytes.replace (position, (size_t) below (8), tokens[(size_t) below ((int) tokens.size())]);
                    break;
            }
        }

        return bytes;
    }

    // Uniform integer in 0..limit-1. A limit of 0 or less gives the range 0..0, so the result is 0
    // rather than an inverted distribution.
    int below (int limit) { return std::uniform_int_distribution<int> (0, juce::jmax (0, limit - 1)) (random); }

private:
    std::mt19937 random;
};

// Creates the parent folder, then truncates and writes in binary mode so NUL and high bytes pass
// unchanged. The temporary stream flushes and closes at the end of the statement.
void writeQuickly (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    std::ofstream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc) << bytes;
}

// For each preset parameter, requires the raw plain value to be finite and inside its normalisable
// range. `after` names the operation in the failure message.
void expectParametersWithinTheirRanges (VeskSchematicPluginAudioProcessor& processor, const char* after)
{
    for (const auto& id : presetParameterIds)
    {
        const auto value = rawValue (processor, id);
        const auto& range = processor.apvts.getParameter (id)->getNormalisableRange();
        EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end) << after << ": " << id << " = " << value;
    }
}

// Copies the user presets in order as name and values pairs, so two loads compare with ==, order
// included.
std::vector<std::pair<juce::String, std::map<juce::String, float>>> listOf (const VeskSchematicPluginAudioProcessor& processor)
{
    std::vector<std::pair<juce::String, std::map<juce::String, float>>> list;
    for (const auto& preset : processor.userPresets)
        list.emplace_back (preset.name, preset.values);
    return list;
}

using Mutation = PersistenceTest;
} // namespace

// Each iteration restores the base block, moves to program i % 33, then restores a mutant. A
// snapshot that did not change counts as a refusal. Anything else must be in range and survive a
// save and restore into a second instance.
TEST_F (Mutation, corruptedStateBlocksRestoreCompletelyOrNotAtAll)
{
    VeskSchematicPluginAudioProcessor source;
    source.setCurrentProgram (30);
    // The name carries UTF-8 and XML-special characters, so escaping and decoding are part of what
    // gets corrupted.
    source.storeUserPreset (juce::String (juce::CharPointer_UTF8 ("Ambient \xc3\xa9t\xc3\xa9 & <more>")));
    source.setCurrentProgram (7);
    // Recalling the preset puts a current user preset name into the base block.
    source.recallUserPreset (0);
    juce::MemoryBlock baseBlock;
    source.getStateInformation (baseBlock);
    // Copied into a string so mutations work on raw bytes; the first 8 bytes are the header.
    const std::string base (static_cast<const char*> (baseBlock.getData()), baseBlock.getSize());

    // `processor` is reused and reset by restoring the base each iteration; `reader` only receives
    // the round trips.
    VeskSchematicPluginAudioProcessor processor, reader;
    Mutator mutator (0x5eed0001);
    int restored = 0, refused = 0;

    for (int i = 0; i < iterationsPerDocument; ++i)
    {
        processor.setStateInformation (base.data(), (int) base.size());
        processor.setCurrentProgram (i % 33); // a different starting point each time
        const auto before = snapshot (processor);

        // Mostly the XML text, sometimes the header too.
        auto block = mutator.below (8) == 0 ? mutator.mutate (base) : base.substr (0, 8) + mutator.mutate (base.substr (8));
        if (block.size() >= 8 && mutator.below (4) == 0)
        {
            // In a quarter of the cases the 32-bit length field at bytes 4..7 is rewritten
            // little-endian to the true text length plus -10..+10. Example: a 209-byte block holds
            // 200 text bytes after the header plus a zero, so 190..210 is written.
            const auto length = (juce::uint32) (block.size() - 9 + (size_t) mutator.below (21) - 10);
            for (size_t b = 0; b < 4; ++b)
                block[4 + b] = (char) (length >> (8 * b));
        }

        processor.setStateInformation (block.data(), (int) block.size());
        const auto after = snapshot (processor);

        // A restore that changes nothing in the snapshot is counted as refused.
        if (after == before)
        {
            ++refused;
            continue;
        }

        ++restored;
        // Names the iteration so a failure can be replayed from the same seed.
        SCOPED_TRACE ("iteration " + std::to_string (i));
        expectParametersWithinTheirRanges (processor, "a restore");
        // The 33 programs are 0..32.
        EXPECT_TRUE (juce::isPositiveAndBelow (processor.getCurrentProgram(), 33));

        // What the instance now holds is one consistent state: it saves and restores as it is.
        juce::MemoryBlock again;
        processor.getStateInformation (again);
        // A separate instance, so the comparison does not depend on what `processor` already held.
        reader.setStateInformation (again.getData(), (int) again.getSize());
        EXPECT_EQ (snapshot (reader), after);
    }

    // Both outcomes were exercised.
    EXPECT_GT (restored, iterationsPerDocument / 20);
    // Both more than 150 out of 3000.
    EXPECT_GT (refused, iterationsPerDocument / 20);
}

// Saves three presets, one pushed directly with ids as given, including " input" with a leading
// space. Thousands of mutants of that file are then loaded. Whatever loads must be whole, must
// round-trip through a save, and must recall into range.
TEST_F (Mutation, corruptedPresetFilesLoadOnlyWholePresetsThatSurviveASave)
{
    std::string base;
    {
        VeskSchematicPluginAudioProcessor writer;
        writer.setCurrentProgram (3);
        writer.storeUserPreset ("Velvet");
        writer.setCurrentProgram (27);
        writer.storeUserPreset (juce::String (juce::CharPointer_UTF8 ("LoFi \"Cin\xc3\xa9ma\" & radio")));
        // Pushed directly rather than stored, so the file holds exactly these ids and values.
        writer.userPresets.push_back ({ "Odd ids", { { "tape", 3.0f }, { " input", 1.0f }, { "mix", 0.25f } } });
        writer.saveUserPresets();
        base = readBytes (presetsFile());
    }
    // Without a base file every mutant would be a few tokens and the test would say little.
    ASSERT_FALSE (base.empty());

    VeskSchematicPluginAudioProcessor processor;
    Mutator mutator (0x5eed0002);
    int loadedSome = 0;

    for (int i = 0; i < iterationsPerDocument; ++i)
    {
        SCOPED_TRACE ("iteration " + std::to_string (i));
        const auto mutated = mutator.mutate (base);
        writeQuickly (presetsFile(), mutated);
        // Each iteration overwrites the file and reloads into the same instance.
        processor.loadUserPresets();

        // Every loaded preset has a non-empty, trimmed name, at least one value, and only
        // non-empty ids with finite values.
        for (const auto& preset : processor.userPresets)
        {
            EXPECT_TRUE (preset.name.isNotEmpty() && preset.name == preset.name.trim()) << preset.name;
            EXPECT_FALSE (preset.values.empty());
            for (const auto& [id, value] : preset.values)
                EXPECT_TRUE (id.isNotEmpty() && std::isfinite (value)) << id << " = " << value;
        }

        // A file that yields nothing is allowed; only loaded presets are checked further.
        if (processor.userPresets.empty())
            continue;

        ++loadedSome;
        const auto loaded = listOf (processor);

        // Whatever loaded is written back and reads back the same.
        processor.saveUserPresets();
        processor.loadUserPresets();
        EXPECT_EQ (listOf (processor), loaded);

        // userPresets is not empty here, so below(size) picks an index in 0..size-1.
        processor.recallUserPreset (mutator.below ((int) processor.userPresets.size()));
        expectParametersWithinTheirRanges (processor, "a recall");
    }

    EXPECT_GT (loadedSome, iterationsPerDocument / 20);
}

// Three bases: a plain file, one with reversed keys, a fractional height and a quoted width, and
// one with an array width, a negative exponent and an extra key.
TEST_F (Mutation, corruptedSizeFilesLoadWithinTheBoundsOrNotAtAll)
{
    const std::string bases[] = {
        R"({"width": 1152, "height": 600})",
        "{\n  \"height\": 700.5,\n  \"width\": \"1300\"\n}\n",
        R"({"width": [960, {"a": 1}], "height": -1e3, "extra": "x\u0041\n"})",
    };

    VeskSchematicPluginAudioProcessor processor;
    Mutator mutator (0x5eed0003);
    int loaded = 0;

    for (int i = 0; i < iterationsPerDocument; ++i)
    {
        writeQuickly (sizeFile(), mutator.mutate (bases[(size_t) (i % 3)]));
        // Known values set before each load: a refused file must leave them exactly, and a loaded
        // one must land within 960..1536 by 500..800.
        processor.storedEditorWidth = 1001;
        processor.storedEditorHeight = 501;

        if (processor.loadStoredEditorSize())
        {
            ++loaded;
            EXPECT_TRUE (processor.storedEditorWidth >= 960 && processor.storedEditorWidth <= 1536) << i;
            EXPECT_TRUE (processor.storedEditorHeight >= 500 && processor.storedEditorHeight <= 800) << i;
        }
        else
        {
            EXPECT_EQ (processor.storedEditorWidth, 1001) << i;
            EXPECT_EQ (processor.storedEditorHeight, 501) << i;
        }
    }

    EXPECT_GT (loaded, iterationsPerDocument / 20);
}

// Random bytes in the presets file, the size file and the state block. A new instance must start
// with no presets and the default width 1536. Both restores, raw and behind the magic, must leave
// the snapshot unchanged.
TEST_F (Mutation, tenMegabytesOfJunkAreNoPresetsNoSizeAndNoState)
{
    std::mt19937 random (0x5eed0004);
    std::string junk (10 * 1024 * 1024, '\0');
    for (auto& byte : junk)
        byte = (char) (random() & 0xff);

    writeQuickly (presetsFile(), junk);
    writeQuickly (sizeFile(), junk);

    // Constructed after the files are written, so whatever construction reads comes from the junk.
    VeskSchematicPluginAudioProcessor processor;
    EXPECT_TRUE (processor.userPresets.empty());
    EXPECT_EQ (processor.storedEditorWidth, 1536);

    const auto before = snapshot (processor);
    processor.setStateInformation (junk.data(), (int) junk.size());
    // The magic gets past the first check; the length field is then four junk bytes.
    auto headed = "VC2!" + junk;
    processor.setStateInformation (headed.data(), (int) headed.size());
    EXPECT_EQ (snapshot (processor), before);
}
