#include "RecordingGraphicsContext.h"

#include "PluginEditor.h"
#include "editor/EmbeddedTypeface.h"
#include "editor/Faceplate.h"
#include "editor/Fonts.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using vesk::test::DrawnItem;
using vesk::test::RecordingGraphicsContext;

namespace
{
juce::Typeface::Ptr defaultLookFace (const juce::Font& font)
{
    return juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (font);
}

// The embedded faces are made once and handed out every time; the framework's own lookup
// makes a new face for each call, so a repeated answer is the embedded one.
TEST (EmbeddedLettering, theDefaultSansSerifIsTheEmbeddedFaceInBookAndBold)
{
    const vesk::editor::EmbeddedLettering lettering;

    const struct
    {
        juce::Font font;
        const char* style;
    } cases[] = {
        { vesk::editor::makeFont (12.0f, juce::Font::plain), "Book" },
        { vesk::editor::makeFont (21.0f, "Plain"), "Book" },
        { vesk::editor::makeFont (8.2f, "Bold"), "Bold" },
        { vesk::editor::makeFont (12.0f, juce::Font::bold), "Bold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.font.toString());
        const auto face = defaultLookFace (c.font);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "DejaVu Sans");
        EXPECT_EQ (face->getStyle(), c.style);
        EXPECT_EQ (defaultLookFace (c.font), face);
    }
}

TEST (EmbeddedLettering, theLastOneToGoGivesTheFrameworkItsDefaultLookBack)
{
    auto* const frameworkLook = &juce::LookAndFeel::getDefaultLookAndFeel();
    {
        const vesk::editor::EmbeddedLettering first;
        auto* const embeddedLook = &juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_NE (embeddedLook, frameworkLook);
        {
            const vesk::editor::EmbeddedLettering second;
            EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), embeddedLook);
        }
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), embeddedLook);
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), frameworkLook);
}

// Every glyph an open editor draws, on its faceplate, in its controls and in a menu shown in
// the framework's default look (the preset menus), is in one of the two embedded faces.
struct OpenEditor : testing::Test, testsupport::CleanHome
{
    VeskSchematicPluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
};

// JUCE 8 keeps the last 128 texts it laid out, with their faces, across tests: earlier tests
// drew the same texts before any editor was open. Other texts push those out.
void forgetEarlierLaidOutTexts()
{
    juce::Image scratch (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (scratch);
    g.setFont (vesk::editor::makeFont (9.0f, juce::Font::plain));
    for (int i = 0; i < 256; ++i)
        g.drawText (juce::String (i), juce::Rectangle<float> (0.0f, 0.0f, 8.0f, 8.0f), juce::Justification::centred, false);
}

TEST_F (OpenEditor, drawsEveryGlyphInTheEmbeddedFaces)
{
    forgetEarlierLaidOutTexts();
    const auto book = defaultLookFace (vesk::editor::makeFont (12.0f, juce::Font::plain));
    const auto bold = defaultLookFace (vesk::editor::makeFont (12.0f, juce::Font::bold));

    RecordingGraphicsContext context;
    {
        juce::Graphics g (context);
        vesk::editor::paintStaticFaceplate (g);
        editor->paintEntireComponent (g, false);

        auto& menuLook = juce::LookAndFeel::getDefaultLookAndFeel();
        menuLook.drawPopupMenuSectionHeader (g, { 0, 0, 200, 22 }, "FACTORY");
        menuLook.drawPopupMenuItem (g, { 0, 22, 200, 22 }, false, true, false, true, false, "Init", "", nullptr, nullptr);
    }

    int bookGlyphs = 0, boldGlyphs = 0;
    for (const auto& glyph : context.itemsOfKind (DrawnItem::Kind::glyph))
    {
        const auto face = glyph.font.getTypefacePtr();
        bookGlyphs += face == book ? 1 : 0;
        boldGlyphs += face == bold ? 1 : 0;
        EXPECT_TRUE (face == book || face == bold) << "a glyph in " << glyph.font.toString() << ", face "
                                                   << (face != nullptr ? face->getName() + " " + face->getStyle() : "none");
    }
    // The faceplate's lettering is Book; the size buttons and the menu's heading are Bold.
    EXPECT_GT (bookGlyphs, 100);
    EXPECT_GT (boldGlyphs, 3);
}
} // namespace
