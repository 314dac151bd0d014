/*
 * Checks the plug-in's saved state block: an 8-byte header of the magic "VC2!" and a little-endian
 * text length, then XML text, then a zero byte. Helpers build blocks by hand (wrap, stateDocument)
 * or from a processor (saveState) and read fields back (readLittleEndian, xmlText).
 * moveAwayFromDefaults puts an instance off its defaults, so it shows whether a restore changed or
 * kept each value. The tests cover the exact layout, round trips, clamping of restored values, and
 * refusal of malformed blocks with nothing changed. They also cover the editor size taken from the
 * size file, editor resizing across threads, and the optional render-oversampling and match-level
 * root attributes.
 */
#include "PersistenceTestSupport.h"
#include "support/MessagePump.h"

#include <cstring>
#include <functional>
#include <thread>

using namespace persistencetest;

namespace
{
using Block = std::vector<unsigned char>;

// Copies the processor's block into a byte vector, so blocks compare with == and can be edited by
// index.
Block saveState (VeskSchematicPluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

void restoreState (VeskSchematicPluginAudioProcessor& processor, const Block& block)
{
    processor.setStateInformation (block.data(), (int) block.size());
}

// Assembles bytes offset..offset+3, least significant first; the caller must ensure four bytes
// exist. Example: 10 01 00 00 reads as 0x110, that is 272.
juce::uint32 readLittleEndian (const Block& block, size_t offset)
{
    return (juce::uint32) block[offset] | ((juce::uint32) block[offset + 1] << 8)
         | ((juce::uint32) block[offset + 2] << 16) | ((juce::uint32) block[offset + 3] << 24);
}

// Inverse of readLittleEndian: 272 is written as 10 01 00 00.
void writeLittleEndian (Block& block, size_t offset, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        block[offset + i] = (unsigned char) (value >> (8 * i));
}

// A block in the wrapper layout around any text, with the length field as given.
Block wrap (const std::string& text, std::optional<juce::uint32> lengthField = {})
{
    // Magic and a zeroed length field, filled in once the text and terminator are appended.
    Block block { 'V', 'C', '2', '!', 0, 0, 0, 0 };
    block.insert (block.end(), text.begin(), text.end());
    // The terminating zero is not counted in the length: a 5-byte text gives a 14-byte block whose
    // field says 5.
    block.push_back (0);
    // An explicit lengthField lets a test write a length that disagrees with the text.
    writeLittleEndian (block, 4, lengthField.value_or ((juce::uint32) text.size()));
    return block;
}

std::string xmlText (const Block& block)
{
    // Takes as many bytes after the header as the field says, so the field must fit inside the
    // block, as it does for blocks from saveState.
    return { block.begin() + 8, block.begin() + 8 + (std::ptrdiff_t) readLittleEndian (block, 4) };
}

// A state document with the given root attributes and PARAM children.
std::string stateDocument (const std::string& rootAttributes, const std::string& children)
{
    // Everything on one line, like a saved block; rootAttributes are pasted inside the PARAMETERS
    // tag as given.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS " + rootAttributes + ">" + children + "</PARAMETERS>";
}

void moveAwayFromDefaults (VeskSchematicPluginAudioProcessor& processor)
{
    processor.setCurrentProgram (12); // "Snare Crack": every parameter off its default but power
    setPlain (processor, "power", 0.0f);
    setPlain (processor, "mix", 0.337f);
    // Stored as user preset 0, since each test starts with no presets file.
    processor.storeUserPreset ("Snare Room");
    processor.setCurrentProgram (13); // clears the user preset name ...
    processor.recallUserPreset (0);   // ... which the recall brings back, leaving program 13
}

using PluginState = PersistenceTest;
} // namespace

TEST_F (PluginState, aSavedBlockFollowsTheWrapperLayoutByteForByte)
{
    VeskSchematicPluginAudioProcessor processor;
    const auto block = saveState (processor);

    // At least the header, one byte of text and the zero.
    ASSERT_GE (block.size(), 10u);
    EXPECT_EQ (std::string (block.begin(), block.begin() + 4), "VC2!");
    // The length excludes the 8 header bytes and the trailing zero, so the block is always 9 bytes
    // longer than the text.
    EXPECT_EQ (readLittleEndian (block, 4), block.size() - 9);
    EXPECT_EQ (block.back(), 0);

    const auto text = xmlText (block);
    // rfind at position 0 is true only if the text starts with the declaration.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos) << text;
    // No embedded NUL, so the trailing zero is the only terminator.
    EXPECT_EQ (text.find ('\0'), std::string::npos);

    const auto document = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "PARAMETERS");

    // The four attributes, in this order, for a fresh instance without a size file.
    const std::vector<std::pair<juce::String, juce::String>> expectedAttributes {
        { "editorWidth", "1536" }, { "editorHeight", "800" }, { "currentProgram", "0" }, { "currentUserPresetName", "" }
    };
    std::vector<std::pair<juce::String, juce::String>> attributes;
    for (int i = 0; i < document->getNumAttributes(); ++i)
        attributes.emplace_back (document->getAttributeName (i), document->getAttributeValue (i));
    // Compared as an ordered vector, so attribute order matters as well as names and values.
    EXPECT_EQ (attributes, expectedAttributes);

    // Eleven PARAM children with the defaults as plain values: the output trim 9.98 dB below
    // what the user sees, the oversampling choice as its index, the switch as 0 or 1.
    const std::map<juce::String, double> defaults {
        { "input", 0.0 }, { "drive", 0.0 }, { "low", 0.0 }, { "presence", 0.0 }, { "air", 0.0 }, { "opto", 0.0 },
        { "speed", 0.0 }, { "mix", 1.0 }, { "output", -9.98 }, { "oversampling", 2.0 }, { "power", 1.0 }
    };
    std::map<juce::String, double> saved;
    int children = 0;
    for (const auto* child : document->getChildIterator())
    {
        ++children;
        EXPECT_EQ (child->getTagName(), "PARAM");
        saved[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    }
    // Counting children and map entries separately catches a repeated id: 11 children with a
    // duplicate give fewer than 11 map entries.
    EXPECT_EQ (children, 11);
    ASSERT_EQ (saved.size(), defaults.size());
    for (const auto& [id, value] : defaults)
        EXPECT_NEAR (saved[id], value, 1.0e-6) << id;
}

TEST_F (PluginState, savingCarriesTheProgramPresetNameAndStoredSize)
{
    VeskSchematicPluginAudioProcessor processor;
    moveAwayFromDefaults (processor);
    processor.storedEditorWidth = 1152;
    processor.storedEditorHeight = 600;

    const auto before = saveState (processor);
    const auto document = juce::parseXML (juce::String::fromUTF8 (xmlText (before).data(), (int) xmlText (before).size()));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("editorWidth"), "1152");
    EXPECT_EQ (document->getStringAttribute ("editorHeight"), "600");
    // 13, not 12: the helper ends on program 13 with the user preset name restored by the recall.
    EXPECT_EQ (document->getStringAttribute ("currentProgram"), "13");
    EXPECT_EQ (document->getStringAttribute ("currentUserPresetName"), "Snare Room");

    // Saving changes nothing: a second save gives the same bytes.
    EXPECT_EQ (saveState (processor), before);
}

TEST_F (PluginState, aRestoreIntoAFreshInstanceReproducesEverything)
{
    VeskSchematicPluginAudioProcessor source;
    moveAwayFromDefaults (source);
    const auto block = saveState (source);

    VeskSchematicPluginAudioProcessor restored;
    restoreState (restored, block);

    // The snapshot covers the 11 values, the program, the preset name and the stored editor size;
    // the last check compares the re-saved text byte for byte.
    EXPECT_EQ (snapshot (restored), snapshot (source));
    EXPECT_EQ (restored.getCurrentProgram(), 13);
    EXPECT_EQ (restored.currentUserPresetName, "Snare Room");
    EXPECT_EQ (xmlText (saveState (restored)), xmlText (block));
}

// The root's editorWidth and editorHeight are not used on restore. The size comes from the size
// file, or is 1536x800 without a readable one.
TEST_F (PluginState, theRestoredEditorSizeComesFromTheSizeFile)
{
    // The root sizes differ from both the defaults and the size file's, so a restore that used
    // them would show.
    const auto block = wrap (stateDocument (R"(editorWidth="1000" editorHeight="700")", R"(<PARAM id="input" value="1"/>)"));

    {
        VeskSchematicPluginAudioProcessor processor;
        processor.storedEditorWidth = 1200;
        processor.storedEditorHeight = 550;
        restoreState (processor, block);
        // The 1200x550 set before is replaced as well, not kept.
        EXPECT_EQ (processor.storedEditorWidth, 1536); // no size file: the default
        EXPECT_EQ (processor.storedEditorHeight, 800);
    }

    // Written after the first instance is gone, so only the second one can read it.
    writeBytes (sizeFile(), R"({"width": 1152, "height": 600})");
    VeskSchematicPluginAudioProcessor processor;
    processor.storedEditorWidth = 1200;
    restoreState (processor, block);
    EXPECT_EQ (processor.storedEditorWidth, 1152);
    EXPECT_EQ (processor.storedEditorHeight, 600);

    // A size file that does not read (an array) also gives the default.
    writeBytes (sizeFile(), "[1152, 600]");
    // The same instance, which now holds 1152x600, goes back to the defaults.
    restoreState (processor, block);
    EXPECT_EQ (processor.storedEditorWidth, 1536);
    EXPECT_EQ (processor.storedEditorHeight, 800);
}

// Table of root attributes and PARAM children restored into a moved instance. Each case checks
// what was clamped, kept or cleared, then checks that the instance still saves 11 parameters and
// four attributes.
TEST_F (PluginState, restoredAttributesAndValuesAreLimited)
{
    struct Case
    {
        const char* what;
        std::string rootAttributes;
        std::string children;
        // Receives the restored processor and the snapshot taken just before the restore.
        std::function<void (VeskSchematicPluginAudioProcessor&, const Snapshot& before)> check;
    };

    // A valid PARAM, so that no case is refused for lacking parameters.
    const std::string anyParam = R"(<PARAM id="input" value="1.5"/>)";

    const Case cases[] = {
        { "program 57 is limited to 32 and not applied", R"(currentProgram="57")", anyParam,
          [] (auto& p, const Snapshot& before) {
              EXPECT_EQ (p.getCurrentProgram(), 32);
              EXPECT_EQ (rawValue (p, "drive"), before.values[1]); // preset 32 would set 0.33
          } },
        { "program -3 is limited to 0", R"(currentProgram="-3")", anyParam,
          [] (auto& p, const Snapshot&) { EXPECT_EQ (p.getCurrentProgram(), 0); } },
        { "a program far beyond any integer is limited too", R"(currentProgram="99999999999999999999999")", anyParam,
          [] (auto& p, const Snapshot&) { EXPECT_EQ (p.getCurrentProgram(), 32); } },
        { "missing attributes keep the present program and preset name", "", anyParam,
          [] (auto& p, const Snapshot& before) {
              EXPECT_EQ (p.getCurrentProgram(), before.program);
              EXPECT_EQ (p.currentUserPresetName, before.userPresetName);
          } },
        { "an empty preset name clears the current one", R"(currentProgram="3" currentUserPresetName="")", anyParam,
          [] (auto& p, const Snapshot&) { EXPECT_EQ (p.currentUserPresetName, ""); } },
        { "a preset name that no preset has is restored as it is", R"(currentUserPresetName=" Gone &amp; away ")", anyParam,
          [] (auto& p, const Snapshot&) { EXPECT_EQ (p.currentUserPresetName, " Gone & away "); } },
        { "values beyond the ranges land on the range ends", "",
          R"(<PARAM id="input" value="99"/><PARAM id="output" value="-1e300"/><PARAM id="oversampling" value="9"/><PARAM id="power" value="5"/><PARAM id="mix" value="1e99999999999"/>)",
          [] (auto& p, const Snapshot&) {
              // Plain-value range ends: input 18, output -27.98, oversampling index 4, power 1,
              // mix 1. A value beyond any float still lands on the top end.
              EXPECT_EQ (rawValue (p, "input"), 18.0f);
              EXPECT_EQ (rawValue (p, "output"), -27.98f);
              EXPECT_EQ (rawValue (p, "oversampling"), 4.0f);
              EXPECT_EQ (rawValue (p, "power"), 1.0f);
              EXPECT_EQ (rawValue (p, "mix"), 1.0f);
          } },
        { "parameters the block lacks, or holds as nan, keep their values; text reads as 0", "",
          R"(<PARAM id="drive" value="nan"/><PARAM id="speed"/><PARAM id="low" value="abc"/><PARAM id="air" value="2.5"/>)",
          [] (auto& p, const Snapshot& before) {
              // nan and a missing value attribute leave drive and speed as they were. "abc" reads
              // as 0, and input, which is absent, keeps its value.
              EXPECT_EQ (rawValue (p, "drive"), before.values[1]);
              EXPECT_EQ (rawValue (p, "speed"), before.values[6]);
              EXPECT_EQ (rawValue (p, "low"), 0.0f);
              EXPECT_EQ (rawValue (p, "air"), 2.5f);
              EXPECT_EQ (rawValue (p, "input"), before.values[0]);
          } },
        { "a later PARAM with the same id wins", "",
          R"(<PARAM id="air" value="1"/><PARAM id="air" value="-2"/>)",
          [] (auto& p, const Snapshot&) { EXPECT_EQ (rawValue (p, "air"), -2.0f); } },
    };

    for (const auto& c : cases)
    {
        // A fresh instance per case, so the cases do not affect each other.
        VeskSchematicPluginAudioProcessor processor;
        moveAwayFromDefaults (processor);
        const auto before = snapshot (processor);

        restoreState (processor, wrap (stateDocument (c.rootAttributes, c.children)));
        SCOPED_TRACE (c.what);
        // The trace is opened before the check, so every failure in it names the case.
        c.check (processor, before);

        // Whatever the block held, the instance saves a complete, clean state again.
        const auto document = juce::parseXML (juce::String::fromUTF8 (xmlText (saveState (processor)).c_str()));
        ASSERT_NE (document, nullptr);
        // Exactly 11 children and four root attributes: render oversampling and match level are at
        // their defaults here and add none.
        EXPECT_EQ (document->getNumChildElements(), 11);
        EXPECT_EQ (document->getNumAttributes(), 4);
    }
}

// Each malformed block goes to a moved instance. restoreState must return false, and both the
// snapshot and a re-saved block must equal what they were.
TEST_F (PluginState, aBadBlockLeavesTheInstanceExactlyAsItWas)
{
    VeskSchematicPluginAudioProcessor source;
    const auto good = saveState (source);
    const auto goodText = xmlText (good);

    auto withMagic = good;
    // Only the last magic byte differs.
    withMagic[3] = '?';

    // Half the text, wrapped with a matching length, so only the XML is broken.
    auto cutText = wrap (goodText.substr (0, goodText.size() / 2));

    auto longerThanTheBlockAndCut = good;
    // Keeps the original length field but cuts the block in half, so the field points past the
    // end.
    longerThanTheBlockAndCut.resize (good.size() / 2);

    auto overlong = good;
    // The largest length, and the last 40 bytes, with the end of the XML, removed.
    writeLittleEndian (overlong, 4, 0xffffffffu);
    overlong.resize (overlong.size() - 40);

    // One PARAM, then a million nested elements that are never closed.
    std::string deep = "<PARAMETERS><PARAM id=\"input\" value=\"1\">";
    for (int i = 0; i < 1000000; ++i)
        deep += "<P>";

    const std::pair<const char*, Block> cases[] = {
        { "no bytes", {} },
        { "8 bytes", Block (good.begin(), good.begin() + 8) },
        { "the header and a zero byte only", Block (good.begin(), good.begin() + 9) },
        { "another magic number", withMagic },
        { "a length of 0", wrap (goodText, 0) },
        { "XML cut in the middle", cutText },
        { "a length beyond the block, whose text is cut", longerThanTheBlockAndCut },
        { "the largest length, text cut", overlong },
        { "not XML", wrap ("PARAMETERS currentProgram=5") },
        { "XML, but no parameters at all", wrap (R"(<PARAMETERS currentProgram="5" currentUserPresetName="X"/>)") },
        { "XML of another plug-in", wrap (R"(<STATE><PARAM id="gain" value="1"/><PARAM id="Input" value="3"/></STATE>)") },
        { "our ids, but not as PARAM elements", wrap (R"(<PARAMETERS currentProgram="5"><param id="input" value="3"/><VALUE id="drive" value="1"/></PARAMETERS>)") },
        { "PARAM elements without a value", wrap (R"(<PARAMETERS currentProgram="5"><PARAM id="input"/><PARAM id="drive" Value="1"/></PARAMETERS>)") },
        { "only values that are not numbers", wrap (R"(<PARAMETERS currentProgram="5"><PARAM id="input" value="nan"/></PARAMETERS>)") },
        { "a document type declaring entities", wrap (R"(<!DOCTYPE PARAMETERS [<!ENTITY a "&a;">]><PARAMETERS currentProgram="&a;"><PARAM id="input" value="3"/></PARAMETERS>)") },
        { "nesting deep enough to exhaust the parser's stack", wrap (deep) },
        { "a document on which the framework's parser read past its buffer", wrap (fileThatOverranTheParser()) },
        { "a document on which the framework's parser looped forever", wrap (fileThatHungTheParser()) },
    };

    for (const auto& [what, block] : cases)
    {
        VeskSchematicPluginAudioProcessor processor;
        moveAwayFromDefaults (processor);
        processor.storedEditorWidth = 1000; // a size file would say otherwise, but there is none
        const auto before = snapshot (processor);
        const auto savedBefore = saveState (processor);

        // An empty Block passes nullptr rather than its data pointer.
        EXPECT_FALSE (processor.restoreState (block.empty() ? nullptr : block.data(), (int) block.size())) << what;

        EXPECT_EQ (snapshot (processor), before) << what;
        EXPECT_EQ (saveState (processor), savedBefore) << what;
    }

    VeskSchematicPluginAudioProcessor processor;
    const auto before = snapshot (processor);
    // A negative size and a null pointer with a positive size are refused too.
    EXPECT_FALSE (processor.restoreState (good.data(), -1));
    EXPECT_FALSE (processor.restoreState (nullptr, 100));
    EXPECT_EQ (snapshot (processor), before);

    // Random bytes, as a host that hands over the wrong file would, are no state either.
    juce::Random random (3882632238778415061);
    // 1 MiB of pseudo-random bytes from a fixed seed.
    Block noise (1 << 20);
    for (auto& byte : noise)
        byte = (unsigned char) random.nextInt (256);
    EXPECT_FALSE (processor.restoreState (noise.data(), (int) noise.size()));
    EXPECT_EQ (snapshot (processor), before);

    // The good block still restores, so the refusals above come from the blocks and not from a
    // reader that refuses everything.
    EXPECT_TRUE (processor.restoreState (good.data(), (int) good.size()));
}

TEST_F (PluginState, aLengthBeyondTheBlockReadsWhatTheBlockHolds)
{
    VeskSchematicPluginAudioProcessor source;
    moveAwayFromDefaults (source);
    auto block = saveState (source);
    // Only the field grows by 1000; the bytes stay the same, so the reader must stop at the end of
    // the block.
    writeLittleEndian (block, 4, readLittleEndian (block, 4) + 1000);

    VeskSchematicPluginAudioProcessor restored;
    restoreState (restored, block);
    EXPECT_EQ (snapshot (restored), snapshot (source));
}

// The source is saved while the size file says 1152x600. The restore resizes the open editor to
// that and keeps its top-left corner.
TEST_F (PluginState, aRestoreResizesAnOpenEditor)
{
    writeBytes (sizeFile(), R"({"width": 1152, "height": 600})");
    VeskSchematicPluginAudioProcessor source;
    const auto block = saveState (source);

    VeskSchematicPluginAudioProcessor processor;
    // JUCE returns the editor for the caller to own; the unique_ptr deletes it at the end of the
    // scope.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (30, 40);
    editor->setSize (1536, 800);

    restoreState (processor, block);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, 40, 1152, 600));
}

// The message loop is not running in the tests; this dispatches what is queued.
using testsupport::dispatchPendingMessages;

// Restored from another thread: storedEditorWidth changes at once, and the editor only once queued
// messages are dispatched.
TEST_F (PluginState, aRestoreFromAHostThreadResizesTheEditorOnTheMessageThread)
{
    writeBytes (sizeFile(), R"({"width": 960, "height": 500})");
    VeskSchematicPluginAudioProcessor source;
    const auto block = saveState (source);

    {
        VeskSchematicPluginAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        editor->setSize (1536, 800);

        std::thread hostThread ([&] { restoreState (processor, block); });
        hostThread.join();

        // Already 960 before any dispatch: the stored size is set on the calling thread.
        EXPECT_EQ (processor.storedEditorWidth, 960);
        dispatchPendingMessages();
        EXPECT_EQ (editor->getWidth(), 960);
        EXPECT_EQ (editor->getHeight(), 500);
    }

    // The editor, or the whole instance, may be gone by the time the message arrives.
    {
        VeskSchematicPluginAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        std::thread hostThread ([&] { restoreState (processor, block); });
        hostThread.join();
        // The editor is deleted before the queued resize is dispatched, and the dispatch must not
        // touch it.
        editor.reset();
        dispatchPendingMessages();
    }
    {
        auto processor = std::make_unique<VeskSchematicPluginAudioProcessor>();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        std::thread hostThread ([&] { restoreState (*processor, block); });
        hostThread.join();
        editor.reset();
        // Both the editor and the processor are deleted first; the dispatch finds nothing to
        // resize.
        processor.reset();
        dispatchPendingMessages();
    }
}

// "When rendering" is kept in the block as a root attribute, and only when it is set: a state
// at the defaults is the block earlier releases wrote and read.
TEST_F (PluginState, theRenderFactorTravelsInTheBlock)
{
    // For each setting, only one other than sameAsPlayback writes the attribute. A restore into an
    // instance holding a different setting brings the saved one back.
    for (const auto setting : renderOversamplingSettings)
    {
        SCOPED_TRACE (renderOversamplingWord (setting));
        VeskSchematicPluginAudioProcessor source;
        source.setRenderOversampling (setting);
        const auto text = xmlText (saveState (source));
        const bool written = text.find ("renderOversampling=") != std::string::npos;
        EXPECT_EQ (written, setting != RenderOversampling::sameAsPlayback) << text;

        // Restored into an instance that held another setting.
        VeskSchematicPluginAudioProcessor restored;
        // x8 when testing x16, else x16, so the instance always starts on a setting other than the
        // one restored.
        restored.setRenderOversampling (setting == RenderOversampling::x16 ? RenderOversampling::x8 : RenderOversampling::x16);
        restoreState (restored, saveState (source));
        EXPECT_EQ (restored.getRenderOversampling(), setting);
    }
}

TEST_F (PluginState, aBlockWithoutTheRenderFactorOrWithAnUnknownOneRestoresSameAsPlayback)
{
    // A missing, unknown, empty or bare-number value restores sameAsPlayback, replacing the x16
    // set before.
    for (const std::string attribute : { "", "renderOversampling=\"32x\"", "renderOversampling=\"\"", "renderOversampling=\"16\"" })
    {
        SCOPED_TRACE (attribute);
        VeskSchematicPluginAudioProcessor processor;
        processor.setRenderOversampling (RenderOversampling::x16);
        restoreState (processor, wrap (stateDocument (attribute, "<PARAM id=\"drive\" value=\"0.5\"/>")));
        EXPECT_EQ (processor.getRenderOversampling(), RenderOversampling::sameAsPlayback);
    }

    VeskSchematicPluginAudioProcessor processor;
    // "8X" is read as x8: the comparison ignores letter case.
    restoreState (processor, wrap (stateDocument ("renderOversampling=\"8X\"", "<PARAM id=\"drive\" value=\"0.5\"/>")));
    EXPECT_EQ (processor.getRenderOversampling(), RenderOversampling::x8) << "letter case aside";
}

// A block the reader refuses leaves the setting as it was, as it leaves everything.
TEST_F (PluginState, aRefusedBlockKeepsTheRenderFactor)
{
    VeskSchematicPluginAudioProcessor processor;
    processor.setRenderOversampling (RenderOversampling::x8);
    // <OTHER/> gives no PARAM, so the block is refused and its 16x attribute is not applied.
    restoreState (processor, wrap (stateDocument ("renderOversampling=\"16x\"", "<OTHER/>")));
    EXPECT_EQ (processor.getRenderOversampling(), RenderOversampling::x8);
}

// "Match level" likewise: a root attribute, written only when on; a block without it, or with
// anything but "on", restores it off; a refused block leaves it as it was.
TEST_F (PluginState, matchLevelTravelsInTheBlockOnlyWhenOn)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        VeskSchematicPluginAudioProcessor source;
        source.setMatchLevel (on);
        const auto text = xmlText (saveState (source));
        EXPECT_EQ (text.find ("matchLevel=") != std::string::npos, on) << text;

        VeskSchematicPluginAudioProcessor restored;
        // Starts from the opposite state, so a restore that left the setting alone would fail.
        restored.setMatchLevel (! on);
        restoreState (restored, saveState (source));
        EXPECT_EQ (restored.getMatchLevel(), on);
    }
}

TEST_F (PluginState, aBlockWithoutMatchLevelRestoresItOff)
{
    // Anything but "on", in any letter case, restores it off, including a missing attribute.
    for (const std::string attribute : { "", "matchLevel=\"off\"", "matchLevel=\"\"", "matchLevel=\"1\"" })
    {
        SCOPED_TRACE (attribute);
        VeskSchematicPluginAudioProcessor processor;
        processor.setMatchLevel (true);
        restoreState (processor, wrap (stateDocument (attribute, "<PARAM id=\"drive\" value=\"0.5\"/>")));
        EXPECT_FALSE (processor.getMatchLevel());
    }

    VeskSchematicPluginAudioProcessor processor;
    restoreState (processor, wrap (stateDocument ("matchLevel=\"ON\"", "<PARAM id=\"drive\" value=\"0.5\"/>")));
    EXPECT_TRUE (processor.getMatchLevel()) << "letter case aside";

    VeskSchematicPluginAudioProcessor refusing;
    refusing.setMatchLevel (true);
    // Refused for having no PARAM, so the setting stays on.
    restoreState (refusing, wrap (stateDocument ("", "<OTHER/>")));
    EXPECT_TRUE (refusing.getMatchLevel());
}
