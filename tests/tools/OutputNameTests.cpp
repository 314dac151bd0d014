// Names are limited in bytes, not characters: a name in a non-Latin script that fits the drive
// is written, and one that does not is refused before any work with a message that says why.

#include "OutputFiles.h"
#include "FileIdentity.h"
#include "support/ScopedLocale.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// A name of `count` letters of `letter` and an extension.
juce::String nameOf (juce::juce_wchar letter, int count, const char* extension)
{
    juce::String name;
    for (int i = 0; i < count; ++i)
        name += juce::String::charToString (letter);
    return name + extension;
}

juce::File folder()
{
    const auto f = juce::File (testsupport::temporaryHome()).getChildFile ("names");
    f.createDirectory();
    return f;
}
} // namespace

TEST (OutputNames, aNameThatFitsInBytesIsWrittenWhateverItsScript)
{
    // 80 letters of three bytes each: 244 bytes with ".wav", within 255; its temporary file's
    // name must fit as well.
    for (const juce::juce_wchar letter : { 0x4e2d /* CJK */, 0x0436 /* Cyrillic, two bytes */, 0x1f3b5 /* four bytes */ })
    {
        const auto count = 240 / (int) juce::CharPointer_UTF8::getBytesRequiredFor (letter);
        const auto target = folder().getChildFile (nameOf (letter, count, ".wav"));
        tools::OutputFiles outputs;
        outputs.addOutput (target, "--out");
        const auto checked = outputs.check();
        ASSERT_TRUE (checked.wasOk()) << checked.getErrorMessage();
        ASSERT_TRUE (outputs.write (target, tools::OutputFiles::text ("the render")).wasOk());
        ASSERT_TRUE (outputs.publish().wasOk());
        EXPECT_EQ (target.loadFileAsString(), "the render");
    }
}

TEST (OutputNames, aNameLongerThanTheDriveTakesIsRefusedSayingWhy)
{
    // 100 letters: 100 characters, but 300 bytes.
    const auto target = folder().getChildFile (nameOf (0x4e2d, 100, ".wav"));
    tools::OutputFiles outputs;
    outputs.addOutput (target, "--out");
    const auto checked = outputs.check();
    ASSERT_TRUE (checked.failed());
    EXPECT_TRUE (checked.getErrorMessage().contains ("304 bytes")) << checked.getErrorMessage();
    EXPECT_TRUE (checked.getErrorMessage().contains ("at most 255 bytes")) << checked.getErrorMessage();
    EXPECT_FALSE (checked.getErrorMessage().contains ("no file can be created")) << checked.getErrorMessage();
}

TEST (OutputNames, shorteningByBytesNeverCutsALetter)
{
    struct
    {
        juce::String text;
        size_t maxBytes;
        juce::String expected;
    } const cases[] = {
        { "take", 10, "take" },
        { "take", 2, "ta" },
        { juce::String::fromUTF8 ("\xc3\xa4rger"), 1, "" },                // ä takes two bytes
        { juce::String::fromUTF8 ("\xc3\xa4rger"), 3, juce::String::fromUTF8 ("\xc3\xa4r") },
        { juce::String::fromUTF8 ("\xe4\xb8\xad\xe4\xb8\xad"), 5, juce::String::fromUTF8 ("\xe4\xb8\xad") },
        { juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5x"), 4, juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tools::shortenedToBytes (c.text, c.maxBytes), c.expected) << c.text << " " << c.maxBytes;
}

TEST (OutputNames, namesInAnotherLetterCaseCollideUnderEveryLocale)
{
    // One name on FAT and exFAT drives, whatever locale the program runs in; "ı" and "I" are
    // two letters there as in Unicode's folding.
    const auto utf8 = [] (const char* text) { return folder().getChildFile (juce::CharPointer_UTF8 (text)); };
    for (const auto* localeName : testsupport::namingLocales)
    {
        VESK_USE_LOCALE (locale, localeName);
        EXPECT_TRUE (tools::identify (utf8 (u8"ärger.wav")).collidesWith (tools::identify (utf8 (u8"ÄRGER.WAV")))) << localeName;
        EXPECT_TRUE (tools::identify (utf8 ("mix.wav")).collidesWith (tools::identify (utf8 ("MIX.WAV")))) << localeName;
        EXPECT_FALSE (tools::identify (utf8 (u8"ılık.wav")).collidesWith (tools::identify (utf8 ("ILIK.wav")))) << localeName;

        // Two outputs named alike are refused before any work.
        tools::OutputFiles outputs;
        outputs.addOutput (utf8 (u8"Über.wav"), "--out");
        outputs.addOutput (utf8 (u8"über.WAV"), "--json");
        EXPECT_TRUE (outputs.check().failed()) << localeName;
    }
}
