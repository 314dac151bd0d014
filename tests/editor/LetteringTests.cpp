#include "RecordingGraphicsContext.h"

#include "editor/DrawingHelpers.h"
#include "editor/Fonts.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk::editor;
using vesk::test::DrawnItem;
using vesk::test::RecordingGraphicsContext;

namespace
{
// The editor's three sizes, as the scale of the 1536 x 800 design.
const struct
{
    const char* name;
    float scale;
} editorSizes[] = { { "S", 960.0f / 1536.0f }, { "M", 1152.0f / 1536.0f }, { "L", 1.0f } };

//==============================================================================
// Every character the letter-spaced lettering might print reaches the screen, at each font
// height and tracking the faceplate uses: a glyph wider than its share of the spacing
// ("+" in "+18") must overflow rather than vanish.
TEST (Lettering, everyPrintableCharacterIsDrawnAtEveryTrackedSetting)
{
    const struct
    {
        float fontHeight;
        float tracking;
    } settings[] = { { 34.0f, 15.0f }, { 15.5f, 6.4f }, { 15.5f, 4.8f }, { 21.0f, 2.2f }, { 12.0f, 0.9f }, { 16.5f, 5.0f },
                     { 11.5f, 4.0f }, { 16.0f, 5.0f }, { 15.0f, 3.0f }, { 12.5f, 1.0f }, { 11.0f, 6.1f } };

    for (const auto& setting : settings)
    {
        for (auto character = (juce::juce_wchar) '!'; character <= '~'; ++character)
        {
            RecordingGraphicsContext context;
            juce::Graphics g (context);
            drawTrackedText (g, juce::String::charToString (character), { 0.0f, 0.0f, 40.0f, 20.0f }, setting.fontHeight,
                             juce::Justification::centred, juce::Colours::white, setting.tracking);
            EXPECT_EQ (context.itemsOfKind (DrawnItem::Kind::glyph).size(), 1u)
                << "'" << (char) character << "' at height " << setting.fontHeight << ", tracking " << setting.tracking;
        }
    }
}

TEST (Lettering, aWiderBoxKeepsTheGlyphWhereItWas)
{
    const juce::Rectangle<float> box (10.0f, 20.0f, 8.62f, 17.4f);
    const auto roomy = roomForAnyGlyph (box, 12.0f);
    EXPECT_EQ (roomy.getPosition(), box.getPosition());
    EXPECT_EQ (roomy.getHeight(), box.getHeight());
    EXPECT_GE (roomy.getWidth(), 24.0f);

    // A box already wide enough stays as it is.
    EXPECT_EQ (roomForAnyGlyph (box.withWidth (50.0f), 12.0f), box.withWidth (50.0f));
}

//==============================================================================
// The trim scales as pixels: at each editor size every character of "0", "-18", "+18" and "dB"
// leaves ink in its own cell of the letter spacing. The dots of the scale are masked out, so
// a dot next to a label cannot stand in for a missing character.
// The ink in an area, as the number of fully covered pixels it adds up to.
float ink (const juce::Image& image, const juce::Image& dotMask, juce::Rectangle<int> area)
{
    auto coverage = 0.0f;
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (dotMask.getPixelAt (x, y).getAlpha() == 0)
                coverage += image.getPixelAt (x, y).getFloatAlpha();
    return coverage;
}

TEST (Lettering, everyCharacterOfTheTrimScaleLabelsLeavesInkAtEverySize)
{
    const juce::Rectangle<float> knob (1324.0f, 618.0f, 102.0f, 102.0f); // the output trim knob
    const auto region = knob.expanded (60.0f, 40.0f);
    constexpr float labelHeight = 12.0f, labelTracking = 0.9f;

    for (const auto& size : editorSizes)
    {
        SCOPED_TRACE (size.name);
        const auto toPixels = juce::AffineTransform::translation (-region.getX(), -region.getY()).scaled (size.scale);
        const auto width = (int) std::ceil (region.getWidth() * size.scale);
        const auto height = (int) std::ceil (region.getHeight() * size.scale);

        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (image);
            g.addTransform (toPixels);
            drawGainTrimScale (g, knob);
        }

        // The dots and their shadows, grown by a pixel for their anti-aliased rims.
        juce::Image dotMask (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (dotMask);
            g.setColour (juce::Colours::white);
            for (int i = 0; i <= 10; ++i)
            {
                const auto dot = gainTrimDot (knob, i).getUnion (gainTrimDot (knob, i).translated (0.0f, 1.0f));
                g.fillEllipse (dot.transformedBy (toPixels).expanded (1.0f));
            }
        }

        for (const auto& label : gainTrimLabels (knob))
        {
            forEachTrackedGlyph (label.text, label.box, labelHeight, juce::Justification::centred, labelTracking,
                                 [&] (juce::juce_wchar character, juce::Rectangle<float> box)
                                 {
                                     // The middle of the character's advance, clear of its neighbours.
                                     const auto advance = trackedAdvance (character, labelHeight);
                                     const auto cell = box.withWidth (advance).reduced (0.15f * advance, 0.0f);
                                     const auto pixels = cell.transformedBy (toPixels).getSmallestIntegerContainer()
                                                             .getIntersection (image.getBounds());
                                     // A hyphen at the S size adds up to about one pixel; a missing glyph to none.
                                     EXPECT_GE (ink (image, dotMask, pixels), 0.5f)
                                         << "'" << (char) character << "' of \"" << label.text << "\"";
                                 });
        }
    }
}
} // namespace
