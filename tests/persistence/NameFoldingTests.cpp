// Names compared apart from letter case: Unicode's simple case folding, the same under every
// locale a host may set. The expected pairs come from Unicode's CaseFolding.txt.

#include "PluginProcessor.h"
#include "persistence/NameFolding.h"
#include "support/ScopedLocale.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

struct NamePair
{
    const char* a;
    const char* b;
    bool sameName;
};

const NamePair namePairs[] = {
    { "mix", "MIX", true },                             // no dotless i under Turkish rules
    { "Intimate", "iNTIMATE", true },
    { u8"ärger über öl", u8"ÄRGER ÜBER ÖL", true },
    { u8"straße", u8"STRAẞE", true },                   // capital sharp s folds to ß
    { u8"straße", "STRASSE", false },                   // simple folding keeps one letter one letter
    { u8"ΟΔΟΣ", u8"οδος", true },
    { u8"οδος", u8"οδοσ", true },                      // the final sigma is a sigma
    { u8"КИНО", u8"кино", true },
    { u8"\u212A", "k", true },                          // the Kelvin sign
    { u8"𐐀𐐁", u8"𐐨𐐩", true },                          // Deseret, beyond 16 bits
    { u8"İstanbul", "istanbul", false },                // İ has no simple folding
    { u8"ılık", "ILIK", false },                        // nor has the dotless ı
    { "mix", "mix ", false },
    { "", "", true },
};

class NameFoldingUnderLocale : public testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (NameFoldingUnderLocale, namesCompareByUnicodeCaseFoldingWhateverTheLocale)
{
    VESK_USE_LOCALE (locale, GetParam());

    // The locale's own rules are in force: under Turkish ones the C library lowers I to ı.
    if (std::string (GetParam()) == "tr_TR.UTF-8")
    {
        ASSERT_EQ (std::towlower (L'I'), (std::wint_t) 0x131);
    }

    for (const auto& pair : namePairs)
    {
        const auto a = utf8 (pair.a), b = utf8 (pair.b);
        EXPECT_EQ (vesk::sameNameIgnoringCase (a, b), pair.sameName) << pair.a << " / " << pair.b;
        EXPECT_EQ (vesk::sameNameIgnoringCase (b, a), pair.sameName) << pair.b << " / " << pair.a;
        EXPECT_EQ (vesk::foldCase (a) == vesk::foldCase (b), pair.sameName) << pair.a << " / " << pair.b;
    }
}

TEST_P (NameFoldingUnderLocale, storingUnderANameInAnotherLetterCaseReplacesThatPreset)
{
    VESK_USE_LOCALE (locale, GetParam());
    testsupport::clearTemporaryHome();

    VeskSchematicPluginAudioProcessor processor;
    for (const auto* name : { u8"ÄRGER ÜBER ÖL", "MIX", u8"İz" })
        ASSERT_TRUE (processor.storeUserPreset (utf8 (name)).wasOk());
    for (const auto* name : { u8"ärger über öl", "mix", "iz" })
        ASSERT_TRUE (processor.storeUserPreset (utf8 (name)).wasOk());

    // "iz" is another name than "İz"; the others replaced their presets and took the new case.
    std::vector<juce::String> names;
    for (const auto& preset : processor.userPresets)
        names.push_back (preset.name);
    EXPECT_EQ (names, (std::vector<juce::String> { utf8 (u8"ärger über öl"), "mix", utf8 (u8"İz"), "iz" }));
    testsupport::clearTemporaryHome();
}

INSTANTIATE_TEST_SUITE_P (Locales, NameFoldingUnderLocale, testing::ValuesIn (testsupport::namingLocales), testsupport::localeTestName);
