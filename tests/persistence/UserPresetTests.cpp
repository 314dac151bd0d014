/*
 * Tests of how the processor keeps its user presets in the shared presets file: the exact bytes a
 * store writes, which malformed entries loading skips, how unknown content and duplicates survive
 * a rewrite, the earlier file location, trimming and case-insensitive replacement on store,
 * clamping on recall, deletes matched against the file as it is now, unreadable files moved aside,
 * and failed saves that keep the change in memory. A processor reads the file when it is
 * constructed, so building a fresh processor (often named reader) is how a test sees what is on
 * disk. Loops over cases call clearTemporaryHome first so that no file from an earlier case is
 * read.
 */
#include "PersistenceTestSupport.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <regex>

using namespace persistencetest;

namespace
{
using Values = std::map<juce::String, float>;
using PresetList = std::vector<std::pair<juce::String, Values>>;

// Flattens the processor's in-memory list into name and value pairs, so whole lists compare with
// EXPECT_EQ, with order and duplicates counted.
PresetList listOf (const VeskSchematicPluginAudioProcessor& processor)
{
    PresetList list;
    for (const auto& preset : processor.userPresets)
        list.emplace_back (preset.name, preset.values);
    return list;
}

// The body goes in verbatim, so malformed or cut-off XML reaches the file unchanged; callers use
// substr on the result to cut a document part-way.
std::string presetsDocument (const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<USER_PRESETS>\n" + body + "\n</USER_PRESETS>\n";
}

// Zero or a negative count gives an empty string; the tests use it for 100000 nested elements.
std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The text in UTF-16 after a byte-order mark, encoded here from its UTF-8 by hand.
std::string utf16 (const std::string& utf8Text, bool bigEndian)
{
    std::string bytes;
    // Writes one 16-bit unit as two bytes in the chosen order; the surrogate split below keeps
    // every unit within 16 bits.
    const auto appendUnit = [&] (juce::uint32 unit)
    {
        // For the byte-order mark 0xfeff, high is 0xfe and low is 0xff, so little-endian output
        // starts with 0xff then 0xfe.
        const auto high = (char) (unit >> 8), low = (char) (unit & 0xff);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };

    // The byte-order mark comes first; a test strips it with substr (2) to get UTF-16 without a
    // mark.
    appendUnit (0xfeff);

    // getAndAdvance decodes one code point and steps over all of its UTF-8 bytes, so the loop ends
    // at the terminating zero.
    for (auto p = juce::CharPointer_UTF8 (utf8Text.c_str()); ! p.isEmpty();)
    {
        const auto codePoint = (juce::uint32) p.getAndAdvance();

        // Code points beyond the basic plane need a surrogate pair: 0x10400 minus 0x10000 is
        // 0x400, giving 0xd801 and then 0xdc00.
        if (codePoint >= 0x10000)
        {
            appendUnit (0xd800 + ((codePoint - 0x10000) >> 10));
            appendUnit (0xdc00 + ((codePoint - 0x10000) & 0x3ff));
        }
        else
        {
            // A basic-plane code point fits in one unit as it is.
            appendUnit (codePoint);
        }
    }

    return bytes;
}

using UserPresets = PersistenceTest;
} // namespace

// Sets ten of the eleven parameters, stores one preset and compares the file byte for byte; output
// is left at the trim it has on construction.
TEST_F (UserPresets, storeWritesTheDocumentByteForByte)
{
    VeskSchematicPluginAudioProcessor processor;
    const std::pair<const char*, float> settings[] = {
        { "input", 1.5f }, { "drive", 0.25f }, { "low", -12.0f }, { "presence", 12.0f }, { "air", 0.5f },
        { "opto", 1.0f }, { "speed", 0.125f }, { "mix", 0.5f }, { "oversampling", 3.0f }, { "power", 0.0f }
    };
    for (const auto& [id, value] : settings)
    {
        setPlain (processor, id, value);
        // Stops here if a value does not read back exactly, rather than later in a confusing diff
        // of the whole document.
        ASSERT_EQ (rawValue (processor, id), value) << id; // so the texts below are exact
    }

    // The ampersand and quotes in the name check attribute escaping in the written text.
    processor.storeUserPreset ("Bus & \"Glue\"");

    // The framework's default XML text: declaration, a blank line, two-space indents, CR LF.
    // IDs in code-point order; values are the floats widened to double in the framework's
    // number text, so the untouched output trim (-9.98f) shows all its digits.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<USER_PRESETS>\r\n"
        "  <PRESET name=\"Bus &amp; &quot;Glue&quot;\">\r\n"
        "    <PARAM id=\"air\" value=\"0.5\"/>\r\n"
        "    <PARAM id=\"drive\" value=\"0.25\"/>\r\n"
        "    <PARAM id=\"input\" value=\"1.5\"/>\r\n"
        "    <PARAM id=\"low\" value=\"-12.0\"/>\r\n"
        "    <PARAM id=\"mix\" value=\"0.5\"/>\r\n"
        "    <PARAM id=\"opto\" value=\"1.0\"/>\r\n"
        "    <PARAM id=\"output\" value=\"-9.979999542236328\"/>\r\n"
        "    <PARAM id=\"oversampling\" value=\"3.0\"/>\r\n"
        "    <PARAM id=\"power\" value=\"0.0\"/>\r\n"
        "    <PARAM id=\"presence\" value=\"12.0\"/>\r\n"
        "    <PARAM id=\"speed\" value=\"0.125\"/>\r\n"
        "  </PRESET>\r\n"
        "</USER_PRESETS>\r\n";

    // Raw bytes are compared, so line endings, indentation and attribute order all count.
    EXPECT_EQ (readBytes (presetsFile()), expected);

    // Nothing else in the folder but the empty lock file: the temporary file is gone.
    const auto folder = presetsFile().getParentDirectory();
    // folderContents maps file names to their bytes; any temporary file left behind would show up
    // as a third entry.
    EXPECT_EQ (folderContents (folder), (std::map<std::string, std::string> { { "User Presets.xml", expected }, { ".User Presets.xml.lock", "" } }));
}

// Each case writes a file, constructs a processor that loads it, and compares its list with the
// expected one; an empty expected list means nothing loaded.
TEST_F (UserPresets, loadingSkipsExactlyTheMalformedEntries)
{
    // Out-of-range numbers clamp to this value, with its sign, as the huge-value case expects.
    constexpr float largestFloat = std::numeric_limits<float>::max();

    struct Case
    {
        const char* what;
        std::string fileText;
        PresetList expected;
    };

    // Taken together: the root must be USER_PRESETS (its case ignored, as with PRESET and PARAM);
    // attribute names must match exactly; a later duplicate id wins; duplicate preset names all
    // load; documents with a DOCTYPE, deep nesting or damaged encoding yield an empty list or
    // replacement characters rather than a failure.
    const Case cases[] = {
        { "a well-formed preset",
          presetsDocument (R"(<PRESET name="Warm"><PARAM id="input" value="1.5"/><PARAM id="power" value="0"/></PRESET>)"),
          { { "Warm", { { "input", 1.5f }, { "power", 0.0f } } } } },
        { "another root element",
          "<PRESETS><PRESET name=\"Warm\"><PARAM id=\"input\" value=\"1\"/></PRESET></PRESETS>",
          {} },
        { "the root and the elements in lower case",
          "<user_presets><preset name=\"Warm\"><param id=\"input\" value=\"1\"/></preset></user_presets>",
          { { "Warm", { { "input", 1.0f } } } } },
        { "attribute names count exactly: Name is no name",
          presetsDocument (R"(<PRESET Name="A"><PARAM id="input" value="1"/></PRESET><PRESET name="B"><PARAM ID="input" value="1"/><PARAM id="mix" VALUE="1"/></PRESET>)"),
          { { "B", { { "mix", 0.0f } } } } },
        { "names are trimmed; a blank name skips the preset, not the ones after it",
          presetsDocument (R"(<PRESET name="   "><PARAM id="input" value="1"/></PRESET><PRESET name="  Air Lift	"><PARAM id="air" value="2"/></PRESET>)"),
          { { "Air Lift", { { "air", 2.0f } } } } },
        { "a preset without PARAM, or only with empty ids, is skipped",
          presetsDocument (R"(<PRESET name="Empty"/><PRESET name="Blank ids"><PARAM id="" value="1"/><PARAM value="2"/></PRESET><PRESET name="Kept"><PARAM id="" value="1"/><PARAM id="low" value="-3"/></PRESET>)"),
          { { "Kept", { { "low", -3.0f } } } } },
        { "values read as their leading number, 0 when there is none",
          presetsDocument (R"(<PRESET name="V"><PARAM id="a" value="abc"/><PARAM id="b"/><PARAM id="c" value=" 2.5dB"/><PARAM id="d" value="-1e1"/><PARAM id="e" value=".5"/></PRESET>)"),
          { { "V", { { "a", 0.0f }, { "b", 0.0f }, { "c", 2.5f }, { "d", -10.0f }, { "e", 0.5f } } } } },
        { "values that no float holds: nan reads 0, huge ones the largest float",
          presetsDocument (R"(<PRESET name="V"><PARAM id="a" value="nan"/><PARAM id="b" value="1e999"/><PARAM id="c" value="-1e99999999999999"/><PARAM id="d" value="1e-99999999999"/></PRESET>)"),
          { { "V", { { "a", 0.0f }, { "b", largestFloat }, { "c", -largestFloat }, { "d", 0.0f } } } } },
        { "a later PARAM with the same id wins; ids are kept untrimmed and unknown ids stay",
          presetsDocument (R"(<PRESET name="D"><PARAM id="mix" value="0.2"/><PARAM id="mix" value="0.7"/><PARAM id=" mix" value="1"/><PARAM id="tape" value="3"/></PRESET>)"),
          { { "D", { { "mix", 0.7f }, { " mix", 1.0f }, { "tape", 3.0f } } } } },
        { "presets with the same name all load, in file order",
          presetsDocument (R"(<PRESET name="Same"><PARAM id="input" value="1"/></PRESET><PRESET name="same"><PARAM id="input" value="2"/></PRESET><PRESET name="Same"><PARAM id="input" value="3"/></PRESET>)"),
          { { "Same", { { "input", 1.0f } } }, { "same", { { "input", 2.0f } } }, { "Same", { { "input", 3.0f } } } } },
        { "other elements and text between presets are ignored",
          presetsDocument (R"(hello<OTHER name="X"><PARAM id="input" value="1"/></OTHER><!-- note --><PRESET name="P">text<PARAMS id="input" value="1"/><PARAM id="air" value="1"/></PRESET>)"),
          { { "P", { { "air", 1.0f } } } } },
        { "names and ids carry entities and any script",
          presetsDocument (R"(<PRESET name="R&amp;B &#x00e9;t&#233;"><PARAM id="input" value="1"/></PRESET>)"),
          { { juce::String (juce::CharPointer_UTF8 ("R&B \xc3\xa9t\xc3\xa9")), { { "input", 1.0f } } } } },
        { "an empty file", "", {} },
        { "text that is not XML", "USER_PRESETS PRESET name=Warm", {} },
        { "XML cut in the middle", presetsDocument (R"(<PRESET name="Warm"><PARAM id="input" value="1"/>)").substr (0, 80), {} },
        { "a document type with entities is refused, not expanded",
          "<?xml version=\"1.0\"?><!DOCTYPE USER_PRESETS [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
          "<USER_PRESETS><PRESET name=\"&b;\"><PARAM id=\"input\" value=\"1\"/></PRESET></USER_PRESETS>",
          {} },
        { "nesting far deeper than a presets file is refused",
          "<USER_PRESETS>" + repeated ("<a>", 100000) + "</USER_PRESETS>",
          {} },
        { "processing instructions and text anywhere are skipped",
          presetsDocument (R"(<PRESET name="P"><?pi x?>text<PARAM id="input" value="1"/></PRESET>)"),
          { { "P", { { "input", 1.0f } } } } },
        { "a style sheet line before the root, and a comment before the declaration",
          "<!-- saved by hand -->\n<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"presets.xsl\"?>\n"
          "<USER_PRESETS><PRESET name=\"S\"><PARAM id=\"mix\" value=\"0.25\"/></PRESET></USER_PRESETS>",
          { { "S", { { "mix", 0.25f } } } } },
        { "UTF-16, little-endian, with its byte-order mark",
          utf16 (presetsDocument ("<PRESET name=\"Caf\xc3\xa9 \xf0\x9f\x8e\xb8\"><PARAM id=\"low\" value=\"-3\"/></PRESET>"), false),
          { { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb8")), { { "low", -3.0f } } } } },
        { "UTF-16, big-endian, with its byte-order mark",
          utf16 (presetsDocument ("<PRESET name=\"B\"><PARAM id=\"air\" value=\"2\"/></PRESET>"), true),
          { { "B", { { "air", 2.0f } } } } },
        { "a file on which the framework's parser read past its buffer", fileThatOverranTheParser(), {} },
        { "a file on which the framework's parser looped forever", fileThatHungTheParser(), {} },
        { "malformed UTF-8 becomes replacement characters",
          presetsDocument ("<PRESET name=\"Caf\xe9\"><PARAM id=\"input\" value=\"1\"/></PRESET>"),
          { { juce::String (juce::CharPointer_UTF8 ("Caf\xef\xbf\xbd")), { { "input", 1.0f } } } } },
    };

    for (const auto& c : cases)
    {
        // Removes the previous case's files, so only this case's text is read.
        testsupport::clearTemporaryHome();
        writeBytes (presetsFile(), c.fileText);

        VeskSchematicPluginAudioProcessor processor;
        // Both the expected lists and listOf keep order, so the file order of presets is part of
        // the check.
        EXPECT_EQ (listOf (processor), c.expected) << c.what;

        // Loading never writes: the file is exactly as it was.
        EXPECT_EQ (readBytes (presetsFile()), c.fileText) << c.what;
    }
}

// The file holds an unknown id (tape) and two presets with the same name; storing a third rewrites
// the whole file, and a fresh reader must see all three exactly as first holds them.
TEST_F (UserPresets, unknownIdsAndDuplicatesAreWrittenBackAsLoaded)
{
    writeBytes (presetsFile(), presetsDocument (R"(<PRESET name="Old"><PARAM id="tape" value="3"/><PARAM id="input" value="1"/></PRESET><PRESET name="Old"><PARAM id="air" value="2"/></PRESET>)"));

    VeskSchematicPluginAudioProcessor first;
    // Storing rewrites the whole file, which is what writes the loaded presets back.
    first.storeUserPreset ("New");

    VeskSchematicPluginAudioProcessor second;
    // Two presets named Old plus New: duplicates are not merged on rewrite.
    ASSERT_EQ (second.userPresets.size(), 3u);
    EXPECT_EQ (listOf (second), listOf (first));
    // The unknown id survives the rewrite with its value.
    EXPECT_EQ (second.userPresets[0].values.at ("tape"), 3.0f);
}

// The file holds root attributes, sibling elements, extra attributes on presets and PARAMs, a NOTE
// child, and a preset made only of a LINK element; the loader reads none of these.
TEST_F (UserPresets, aRewriteKeepsWhatALaterVersionAdded)
{
    // A file as a later version might write it: attributes and elements this version does not
    // know, on the root, on presets and on their values, and a preset of a kind it cannot read.
    // Values are in the framework's number text, as every rewrite gives them.
    writeBytes (presetsFile(), R"(<?xml version="1.0" encoding="UTF-8"?>
<USER_PRESETS formatVersion="3" sorting="manual">
  <LIBRARY name="Extras"><PACK id="p1" size="12"/></LIBRARY>
  <PRESET name="Drums" category="Drums" rating="4">
    <PARAM id="drive" value="0.5" curve="log"/>
    <PARAM id="tape" value="3.0"/>
    <NOTE>Room mics, &quot;close&quot;</NOTE>
  </PRESET>
  <SEPARATOR label="Mix bus"/>
  <PRESET name="Bus" category="Mix">
    <PARAM id="mix" value="0.25" curve="linear"/>
    <PARAM id="tape" value="1.0"/>
  </PRESET>
  <PRESET name="Linked"><LINK file="chain.xml"/></PRESET>
  <PRESET name="Gone"><PARAM id="input" value="1.0"/></PRESET>
  <GROUP name="Later"/>
</USER_PRESETS>
)");

    VeskSchematicPluginAudioProcessor processor;
    // Linked holds no PARAM, so it is not loaded, as the loading cases show for a preset without
    // PARAM; it stays in the file anyway.
    ASSERT_EQ (listOf (processor).size(), 3u); // Drums, Bus, Gone
    setPlain (processor, "mix", 0.5f);
    // Index 2 is Gone; the delete removes only its element from the file.
    ASSERT_TRUE (processor.deleteUserPreset (2).wasOk());
    ASSERT_TRUE (processor.storeUserPreset ("bus").wasOk()); // replaces Bus, in this letter case
    // New matches no name, so it is added after every existing element, after GROUP too.
    ASSERT_TRUE (processor.storeUserPreset ("New").wasOk());

    // The stored presets hold every parameter; a replaced one keeps its place, its own
    // attributes and the attributes of the values it still holds, and loses the values it
    // no longer holds.
    const auto storedParameters = [&processor] (bool withMix)
    {
        // Builds the PARAM text a store writes for each id, in code-point order, using XmlElement
        // so the number text matches. With withMix false it leaves out mix, because the replaced
        // Bus keeps its own mix element, with its curve attribute, in first place.
        juce::String text;
        for (const auto* id : { "air", "drive", "input", "low", "mix", "opto", "output", "oversampling", "power", "presence", "speed" })
        {
            juce::XmlElement parameter ("PARAM"); // the framework's number text
            parameter.setAttribute ("id", id);
            // The store writes floats widened to double, so the expected text does the same.
            parameter.setAttribute ("value", (double) rawValue (processor, id));
            if (juce::String (id) != "mix" || withMix)
                text << parameter.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        }
        return text;
    };
    // Expected: Gone removed; Bus renamed in the requested case, keeping category, with tape
    // dropped since the stored values lack it; Linked, SEPARATOR, LIBRARY and GROUP kept where
    // they were; New at the end.
    const auto expectedText = R"(<USER_PRESETS formatVersion="3" sorting="manual">
  <LIBRARY name="Extras"><PACK id="p1" size="12"/></LIBRARY>
  <PRESET name="Drums" category="Drums" rating="4">
    <PARAM id="drive" value="0.5" curve="log"/>
    <PARAM id="tape" value="3.0"/>
    <NOTE>Room mics, &quot;close&quot;</NOTE>
  </PRESET>
  <SEPARATOR label="Mix bus"/>
  <PRESET name="bus" category="Mix"><PARAM id="mix" value="0.5" curve="linear"/>)"
                            + storedParameters (false) + R"(</PRESET>
  <PRESET name="Linked"><LINK file="chain.xml"/></PRESET>
  <GROUP name="Later"/>
  <PRESET name="New">)" + storedParameters (true) + R"(</PRESET>
</USER_PRESETS>)";

    // Both sides are parsed and compared as trees, so the layout of the raw string need not match
    // the file; the false argument keeps attribute order significant.
    const auto written = juce::parseXML (juce::String::fromUTF8 (readBytes (presetsFile()).c_str()));
    const auto expected = juce::parseXML (expectedText);
    // Null means the written file or the expected text did not parse.
    ASSERT_NE (written, nullptr);
    ASSERT_NE (expected, nullptr);
    EXPECT_TRUE (written->isEquivalentTo (expected.get(), false))
        << "written:\n" << written->toString() << "\nexpected:\n" << expected->toString();

    // And this version reads back what it wrote.
    VeskSchematicPluginAudioProcessor reader;
    // The loader reads back the list it wrote, with elements it ignores left out.
    EXPECT_EQ (listOf (reader), listOf (processor));
}

// Checks that the presets are read from the earlier file when no presets file exists, and that
// writes go only to the new location.
TEST_F (UserPresets, theEarlierLocationIsReadButNeverWritten)
{
    const auto earlierText = presetsDocument (R"(<PRESET name="From before"><PARAM id="drive" value="0.5"/></PRESET>)");
    // earlierPresetsFile is the fallback location that is read when the presets file is absent.
    writeBytes (earlierPresetsFile(), earlierText);

    {
        VeskSchematicPluginAudioProcessor processor;
        // No presets file exists yet, so the list comes from the earlier file.
        EXPECT_EQ (listOf (processor), (PresetList { { "From before", { { "drive", 0.5f } } } }));
        // Loading from the earlier file creates nothing at the new location.
        EXPECT_FALSE (presetsFile().exists());

        // The store writes the whole list, the earlier preset included, to the new location.
        processor.storeUserPreset ("Now");
        EXPECT_TRUE (presetsFile().existsAsFile());
        EXPECT_EQ (readBytes (earlierPresetsFile()), earlierText);
    }

    // Once the presets file exists it wins; the earlier file stays untouched.
    VeskSchematicPluginAudioProcessor later;
    // From before plus Now, read from the new file.
    ASSERT_EQ (later.userPresets.size(), 2u);
    // Deleting index 0 twice empties the list.
    later.deleteUserPreset (0);
    later.deleteUserPreset (0);

    // The emptied presets file still takes precedence: the earlier preset does not come back.
    VeskSchematicPluginAudioProcessor afterDeletingAll;
    EXPECT_TRUE (afterDeletingAll.userPresets.empty());
    EXPECT_EQ (readBytes (earlierPresetsFile()), earlierText);
}

// A folder at the presets path counts as no file, so the earlier file is read.
TEST_F (UserPresets, theEarlierLocationIsReadWhenThePresetsPathIsNoFile)
{
    writeBytes (earlierPresetsFile(), presetsDocument (R"(<PRESET name="From before"><PARAM id="drive" value="0.5"/></PRESET>)"));
    ASSERT_TRUE (presetsFile().createDirectory().wasOk());

    VeskSchematicPluginAudioProcessor processor;
    EXPECT_EQ (processor.userPresets.size(), 1u);
}

TEST_F (UserPresets, storeTrimsNamesAndReplacesInPlaceIgnoringCase)
{
    struct Case
    {
        const char* requested;
        std::vector<juce::String> namesBefore;
        std::vector<juce::String> namesAfter;
        juce::String current;
        // Index in the list after the store where the preset with the current values must be.
        size_t replacedPosition; // where the stored values end up
    };

    // Names are trimmed and matched ignoring case, and the match takes the requested spelling. A
    // blank name becomes User Preset. With two case variants, only the first match is replaced and
    // the second keeps its place.
    const Case cases[] = {
        { "  My Mix  ", { "Drums", "my mix", "Keys" }, { "Drums", "My Mix", "Keys" }, "My Mix", 1 },
        { "New One", { "Drums" }, { "Drums", "New One" }, "New One", 1 },
        { "", { "Drums" }, { "Drums", "User Preset" }, "User Preset", 1 },
        { " \t ", { "user preset", "Drums" }, { "User Preset", "Drums" }, "User Preset", 0 },
        { "SAME", { "same", "Same" }, { "SAME", "Same" }, "SAME", 0 },
    };

    for (const auto& c : cases)
    {
        testsupport::clearTemporaryHome();
        VeskSchematicPluginAudioProcessor processor;
        // Entries pushed straight into memory are never written; their input of -1 makes a
        // replaced entry easy to tell from the stored one.
        for (const auto& name : c.namesBefore)
            processor.userPresets.push_back ({ name, { { "input", -1.0f } } });

        setPlain (processor, "input", 3.0f);
        // The program number is checked after the store, to show storing leaves the factory
        // program choice alone.
        processor.setCurrentProgram (4);
        processor.storeUserPreset (c.requested);

        std::vector<juce::String> names;
        for (const auto& preset : processor.userPresets)
            names.push_back (preset.name);

        EXPECT_EQ (names, c.namesAfter) << c.requested;
        EXPECT_EQ (processor.currentUserPresetName, c.current) << c.requested;
        EXPECT_EQ (processor.getCurrentProgram(), 4) << c.requested;

        // The stored preset holds all eleven parameters at their current values.
        const auto& stored = processor.userPresets[c.replacedPosition].values;
        // Eleven is the count of presetParameterIds, every parameter the processor saves.
        EXPECT_EQ (stored.size(), 11u) << c.requested;
        for (const auto& id : presetParameterIds)
            EXPECT_EQ (stored.at (id), rawValue (processor, id)) << c.requested << " " << id;

        // And the file holds the list as it is in memory.
        VeskSchematicPluginAudioProcessor reader;
        // The file matches memory, the directly pushed entries included, since the store writes
        // the whole list.
        EXPECT_EQ (listOf (reader), listOf (processor)) << c.requested;
    }
}

// Recall sets only the ids a preset holds, clamps or snaps each value into range, ignores ids no
// parameter has, and leaves the current program number unchanged.
TEST_F (UserPresets, recallAppliesWhatThePresetHoldsAndNothingElse)
{
    VeskSchematicPluginAudioProcessor processor;
    processor.setCurrentProgram (24); // "Master Lift": 16x, output -0.20 shown
    const auto before = snapshot (processor);

    // tape names no parameter, so recall has nothing to set for it.
    processor.userPresets.push_back ({ "Partial", { { "drive", 0.5f }, { "power", 0.0f }, { "tape", 7.0f } } });
    processor.userPresets.push_back ({ "Beyond", { { "input", 99.0f }, { "oversampling", -3.0f }, { "mix", 0.5004f } } });

    processor.recallUserPreset (0);
    auto after = snapshot (processor);
    EXPECT_EQ (rawValue (processor, "drive"), 0.5f);
    EXPECT_EQ (rawValue (processor, "power"), 0.0f);
    EXPECT_EQ (rawValue (processor, "oversampling"), 4.0f); // the preset has no oversampling
    EXPECT_EQ (processor.currentUserPresetName, "Partial");
    EXPECT_EQ (processor.getCurrentProgram(), 24);
    // before.values is indexed by position in presetParameterIds, hence indexOf to find each id's
    // value before recall.
    for (auto id : { "input", "low", "presence", "air", "opto", "speed", "mix", "output" })
        EXPECT_EQ (rawValue (processor, id), before.values[(size_t) presetParameterIds.indexOf (id)]) << id;

    // Values beyond a range land on its end; values between steps on the nearest step.
    processor.recallUserPreset (1);
    // 99 is above the input range and lands on its top, 18.
    EXPECT_EQ (rawValue (processor, "input"), 18.0f);
    // Minus 3 lands on the first oversampling choice, 0.
    EXPECT_EQ (rawValue (processor, "oversampling"), 0.0f);
    EXPECT_NEAR (rawValue (processor, "mix"), 0.5f, 1.0e-6f);
    EXPECT_EQ (processor.currentUserPresetName, "Beyond");

    // Positions outside the list change nothing and write nothing.
    after = snapshot (processor);
    // -1, 2 (the list size) and 1000 are all outside the list.
    for (int index : { -1, 2, 1000 })
    {
        processor.recallUserPreset (index);
        processor.deleteUserPreset (index);
    }
    EXPECT_EQ (snapshot (processor), after);
    EXPECT_EQ (processor.userPresets.size(), 2u);
    // No file exists, so neither recall nor the ignored deletes wrote anything.
    EXPECT_FALSE (presetsFile().exists());
}

TEST_F (UserPresets, deleteClearsTheCurrentNameOnlyForThatPreset)
{
    struct Case
    {
        juce::String current;
        int deleted;
        juce::String currentAfter;
    };

    // The current name is cleared only when the deleted preset has exactly that name: deleting
    // Keys clears it, deleting Drums keeps it, a current name of keys survives since case counts,
    // and an empty name stays empty.
    const Case cases[] = {
        { "Keys", 1, "" },
        { "Keys", 0, "Keys" },
        { "keys", 1, "keys" }, // case counts
        { "", 2, "" },
    };

    for (const auto& c : cases)
    {
        testsupport::clearTemporaryHome();
        VeskSchematicPluginAudioProcessor processor;
        processor.userPresets = { { "Drums", { { "input", 1.0f } } }, { "Keys", { { "input", 2.0f } } }, { "Bass", { { "input", 3.0f } } } };
        // Program 9 is set to show a delete leaves the factory program choice alone.
        processor.setCurrentProgram (9);
        processor.currentUserPresetName = c.current;

        processor.deleteUserPreset (c.deleted);

        EXPECT_EQ (processor.userPresets.size(), 2u);
        EXPECT_EQ (processor.currentUserPresetName, c.currentAfter);
        EXPECT_EQ (processor.getCurrentProgram(), 9);

        VeskSchematicPluginAudioProcessor reader;
        // The delete writes the remaining list, so the file matches memory.
        EXPECT_EQ (listOf (reader), listOf (processor));
    }
}

// Two instances change one file: stores and deletes are applied to the file as it is on disk at
// that moment, not to the instance's stale list, and the instance's list is then refreshed from
// the file.
TEST_F (UserPresets, storeAndDeleteApplyToTheFileAsItIsNow)
{
    const auto namesOnDisk = []
    {
        VeskSchematicPluginAudioProcessor reader;
        std::vector<juce::String> names;
        for (const auto& preset : reader.userPresets)
            names.push_back (preset.name);
        return names;
    };
    using Names = std::vector<juce::String>;

    VeskSchematicPluginAudioProcessor first;
    first.storeUserPreset ("One");

    VeskSchematicPluginAudioProcessor second; // reads the file as the first left it
    second.storeUserPreset ("Two");

    first.storeUserPreset ("Three"); // its list still lacks Two, the file does not
    EXPECT_EQ (namesOnDisk(), (Names { "One", "Two", "Three" }));
    EXPECT_EQ (listOf (first).size(), 3u); // refreshed from the file

    // Second's list is [One, Two]: index 1 is Two, wherever the file holds it.
    second.deleteUserPreset (1);
    EXPECT_EQ (namesOnDisk(), (Names { "One", "Three" }));

    // First still lists Two, which is gone: deleting it changes nothing on disk, and its
    // list now shows the file.
    first.deleteUserPreset (1);
    EXPECT_EQ (namesOnDisk(), (Names { "One", "Three" }));
    EXPECT_EQ (listOf (first).size(), 2u);

    // A preset stored again elsewhere under the same name holds other values: it is not the
    // one this instance's user picked, so it stays.
    setPlain (second, "drive", 0.75f);
    second.storeUserPreset ("One");
    // first's One still holds the old values, while the file's One now holds second's: they
    // differ, so nothing is deleted, and first's list is refreshed from the file.
    first.deleteUserPreset (0);
    EXPECT_EQ (namesOnDisk(), (Names { "One", "Three" }));
    EXPECT_EQ (first.userPresets[0].values.at ("drive"), rawValue (second, "drive"));

    first.deleteUserPreset (0); // now it is the one shown
    EXPECT_EQ (namesOnDisk(), (Names { "Three" }));
}

// Each unreadable file loads as an empty list; the next change copies it aside under a timestamped
// name and writes a fresh file, never overwriting the damaged bytes.
TEST_F (UserPresets, anUnreadableFileIsMovedAsideNeverOverwritten)
{
    const auto goodText = presetsDocument (R"(<PRESET name="Kept"><PARAM id="input" value="1"/></PRESET>)");
    // Each case fails to load as a whole rather than entry by entry: no XML, the wrong root, any
    // DOCTYPE, UTF-16 missing its mark, and a cut-off document.
    const std::pair<const char*, std::string> unreadable[] = {
        { "text that is not XML", "USER_PRESETS PRESET name=Warm" },
        { "another root element", "<PRESETS><PRESET name=\"W\"><PARAM id=\"input\" value=\"1\"/></PRESET></PRESETS>" },
        { "a document type declaration", "<!DOCTYPE USER_PRESETS><USER_PRESETS/>" },
        { "UTF-16 without a byte-order mark", utf16 (goodText, false).substr (2) },
        { "a file cut in the middle", goodText.substr (0, 70) },
    };

    // Lists every file in the presets folder except the presets file and the lock, requiring each
    // to have the aside name, and returns their contents sorted so the order of the folder listing
    // does not matter.
    const auto asideFiles = []
    {
        std::vector<std::string> contents;
        for (const auto& entry : juce::RangedDirectoryIterator (presetsFile().getParentDirectory(), false, "*"))
        {
            const auto name = entry.getFile().getFileName();
            if (name == "User Presets.xml" || name == ".User Presets.xml.lock")
                continue;
            // The optional numbered suffix keeps apart two copies made within the same second.
            EXPECT_TRUE (std::regex_match (name.toStdString(), std::regex (R"(User Presets \(unreadable \d{4}-\d\d-\d\d \d\d-\d\d-\d\d(, \d+)?\)\.xml)"))) << name;
            contents.push_back (readBytes (entry.getFile()));
        }
        std::sort (contents.begin(), contents.end());
        return contents;
    };

    for (const auto& [what, bytes] : unreadable)
    {
        testsupport::clearTemporaryHome();
        writeBytes (presetsFile(), bytes);

        VeskSchematicPluginAudioProcessor processor;
        // An unreadable file gives an empty list, not a partial one.
        EXPECT_TRUE (processor.userPresets.empty()) << what;
        // The store is what moves the damaged file aside before writing the new one.
        processor.storeUserPreset ("New");

        EXPECT_EQ (asideFiles(), std::vector<std::string> { bytes }) << what;
        VeskSchematicPluginAudioProcessor reader;
        ASSERT_EQ (reader.userPresets.size(), 1u) << what;
        EXPECT_EQ (reader.userPresets[0].name, "New") << what;

        // Damaged again, within the same second: the earlier copy stays beside the new one.
        writeBytes (presetsFile(), "junk");
        // A second damaged file goes aside next to the first rather than replacing it.
        processor.storeUserPreset ("Newer");
        auto expected = std::vector<std::string> { bytes, "junk" };
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (asideFiles(), expected) << what;
    }

    // A file damaged after it was loaded: it goes aside, and the change applies to the list
    // this instance still shows.
    testsupport::clearTemporaryHome();
    writeBytes (presetsFile(), presetsDocument (R"(<PRESET name="A"><PARAM id="input" value="1"/></PRESET><PRESET name="B"><PARAM id="input" value="2"/></PRESET>)"));
    VeskSchematicPluginAudioProcessor processor;
    // The file is damaged after this instance loaded A and B.
    writeBytes (presetsFile(), "<USER_PRESETS><PRESET");
    // The delete applies to the in-memory list, so only B is written.
    processor.deleteUserPreset (0);
    EXPECT_EQ (asideFiles(), std::vector<std::string> { "<USER_PRESETS><PRESET" });
    VeskSchematicPluginAudioProcessor reader;
    EXPECT_EQ (listOf (reader), (PresetList { { "B", { { "input", 2.0f } } } }));
}

TEST_F (UserPresets, aFailedSaveKeepsThePreviousFileAndTheChangeInMemory)
{
    struct Case
    {
        const char* what;
        // breakTheFolder makes the write fail; repair undoes that before the final store.
        std::function<void()> breakTheFolder, repair;
        // When true, a 20-byte file size limit stops the write inside the XML declaration.
        bool writesStopPartWay;
    };

    const auto previousText = presetsDocument (R"(<PRESET name="Kept"><PARAM id="input" value="1"/></PRESET>)");

    const Case cases[] = {
        { "the write stops part-way (a full disk)", [] {}, [] {}, true },
        { "the target is a folder",
          [] { presetsFile().deleteFile(); presetsFile().getChildFile ("inside").create(); },
          [] { presetsFile().deleteRecursively(); }, false },
        { "the presets folder's parent is a file",
          [] { productFolder().deleteRecursively(); productFolder().create(); },
          [] { productFolder().deleteFile(); }, false },
    };

    for (const auto& c : cases)
    {
        testsupport::clearTemporaryHome();
        writeBytes (presetsFile(), previousText);
        VeskSchematicPluginAudioProcessor processor;
        c.breakTheFolder();
        // Snapshot of the whole documents folder without the lock file, so any file the failing
        // writes created or changed would show.
        const auto withoutLockFile = []
        {
            auto contents = folderContents (documentsFolder());
            contents.erase ("Vesk Plugins/Vesk Q84D Saturator/User Presets/.User Presets.xml.lock");
            return contents;
        };
        const auto before = withoutLockFile();

        {
            // RLIM_INFINITY leaves writes unlimited for the folder cases, where the path itself
            // makes the write fail.
            FileSizeLimit limit (c.writesStopPartWay ? 20 : RLIM_INFINITY);
            EXPECT_TRUE (processor.storeUserPreset ("Added").failed()) << c.what;
            // Deleting index 0 removes Kept from memory, leaving only Added, and this write fails
            // too.
            EXPECT_TRUE (processor.deleteUserPreset (0).failed()) << c.what;
        }

        // The folder is unchanged: the previous file is intact and no temporary file remains.
        EXPECT_EQ (withoutLockFile(), before) << c.what;
        ASSERT_EQ (processor.userPresets.size(), 1u) << c.what;
        EXPECT_EQ (processor.userPresets[0].name, "Added") << c.what;
        EXPECT_EQ (processor.currentUserPresetName, "Added") << c.what;

        // Once the disk or folder is right again, the next change writes the ones that waited.
        c.repair();
        // One write now stores both the waiting changes and Later, so the reader sees Added and
        // Later.
        EXPECT_TRUE (processor.storeUserPreset ("Later").wasOk()) << c.what;
        VeskSchematicPluginAudioProcessor reader;
        EXPECT_EQ (listOf (reader), listOf (processor)) << c.what;
        EXPECT_EQ (reader.userPresets.size(), 2u) << c.what;
    }
}

// Constructing a processor and asking for the presets folder only reads: no folder is created at
// either location.
TEST_F (UserPresets, noFileOrFolderIsCreatedUntilSomethingIsStored)
{
    {
        VeskSchematicPluginAudioProcessor processor;
        EXPECT_TRUE (processor.userPresets.empty());
        EXPECT_EQ (processor.getUserPresetsDirectory(), presetsFile().getParentDirectory());
    }
    EXPECT_FALSE (documentsFolder().exists());
    EXPECT_FALSE (earlierPresetsFile().getParentDirectory().exists());
}
