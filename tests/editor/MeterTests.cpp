/*
 * Tests the VU meter and the gain-reduction meter in three ways: how each one pins and filters
 * incoming values, where its geometry function places the parts at a given size, and what paint()
 * actually draws. For painting, each component gets a Graphics backed by RecordingGraphicsContext,
 * and the test checks the recorded items by kind, colour, bounds and clip. The artwork override
 * supplies blank faces of different widths (269 for the input face, 270 for the output face), so
 * the image width alone shows which face was drawn.
 */
#include "RecordingGraphicsContext.h"

#include "editor/Artwork.h"
#include "editor/MeterDisplay.h"
#include "editor/MeterGeometry.h"
#include "editor/VintageVuMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk::editor;
using vesk::test::DrawnItem;
using vesk::test::RecordingGraphicsContext;

namespace
{
// A hundredth of a pixel, the default slack for every geometric comparison below.
constexpr float tolerance = 0.01f;

// Compares the four coordinates separately, so a failure names the one that drifted.
void expectRectangle (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float within = tolerance)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), within);
    EXPECT_NEAR (actual.getY(), expected.getY(), within);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), within);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), within);
}

float degrees (float radians)
{
    return radians * 180.0f / 3.14159265358979f;
}

RecordingGraphicsContext paintComponent (juce::Component& component)
{
    // paint() is called directly rather than through the parent chain, so there is no parent
    // origin or clip and items land in the component's own coordinates, in drawing order.
    RecordingGraphicsContext context;
    juce::Graphics g (context);
    component.paint (g);
    return context;
}

Artwork vuFaces (bool withOutputFace)
{
    Artwork art;
    // The two widths differ only so the tests can tell the faces apart.
    art.realisticVuMeter = juce::Image (juce::Image::ARGB, 269, 151, true);
    if (withOutputFace)
        art.realisticVuMeterAlt = juce::Image (juce::Image::ARGB, 270, 151, true);
    return art;
}

//==============================================================================
TEST (VuMeter, levelIsPinnedAndSmallChangesAreIgnored)
{
    // shown is what the second setLevel returns (whether the change is worth redrawing), stored is
    // getLevel afterwards. From 0.5, a step of 0.001 is dropped and 0.0025 is kept, so the
    // threshold lies between them; values above 1.25 are pinned there, and NaN sends the needle to
    // rest at 0.
    const struct
    {
        const char* name;
        float start, update;
        bool shown;
        float stored;
    } cases[] = {
        { "above the end stop", 0.0f, 2.0f, true, 1.25f },
        { "negative, already at rest", 0.0f, -0.5f, false, 0.0f },
        { "negative from a reading", 0.5f, -0.5f, true, 0.0f },
        { "a change of 0.001", 0.5f, 0.501f, false, 0.5f },
        { "a change of 0.0025", 0.5f, 0.5025f, true, 0.5025f },
        { "full scale", 0.0f, 1.0f, true, 1.0f },
        { "not a number rests the needle", 0.8f, std::numeric_limits<float>::quiet_NaN(), true, 0.0f },
        { "infinity pins it", 0.0f, std::numeric_limits<float>::infinity(), true, 1.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VintageVuMeter meter ("INPUT");
        meter.setLevel (c.start);
        // The first call only sets the starting level, so its result is ignored.
        EXPECT_EQ (meter.setLevel (c.update), c.shown);
        EXPECT_FLOAT_EQ (meter.getLevel(), c.stored);
    }
}

TEST (VuMeter, needleSweepsLinearlyFrom208To322Degrees)
{
    const struct
    {
        float level;
        float angle;
    } cases[] = { { -0.5f, 208.0f }, { 0.0f, 208.0f }, { 1.0f, 299.2f }, { 1.25f, 322.0f }, { 2.0f, 322.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        VintageVuMeter meter ("INPUT");
        meter.setLevel (c.level);
        // Feeds getLevel, so the clamped stored level is what reaches the angle.
        EXPECT_NEAR (degrees (vuNeedleAngle (meter.getLevel())), c.angle, 1.0e-3f);
    }

    // Even unclamped readings stay between the end stops.
    EXPECT_NEAR (degrees (vuNeedleAngle (-1.0f)), 208.0f, 1.0e-3f);
    // vuNeedleAngle clamps on its own, without help from setLevel.
    EXPECT_NEAR (degrees (vuNeedleAngle (3.0f)), 322.0f, 1.0e-3f);
}

TEST (VuMeter, geometryAtTheLargeEditorSize)
{
    // At 258 x 164 the expected bezel is 2% in and 96% wide horizontally, and 5% down and 90% tall
    // vertically. The corner is 0.12 x 147.6 = 17.712, and the pivot sits at half the width.
    const auto geometry = vuMeterGeometry (258.0f, 164.0f);
    expectRectangle (geometry.bezel, { 5.16f, 8.2f, 247.68f, 147.6f });
    EXPECT_NEAR (geometry.cornerSize, 17.712f, tolerance);
    expectRectangle (geometry.face, { 18.78f, 21.48f, 220.44f, 121.03f });
    EXPECT_NEAR (geometry.pivot.x, 129.0f, tolerance);
    EXPECT_NEAR (geometry.pivot.y, 130.41f, tolerance);
    EXPECT_NEAR (geometry.needleLength, 84.25f, tolerance);
}

TEST (VuMeter, paintsFaceNeedleAndPivotCoverWhereTheGeometrySays)
{
    const ScopedArtworkOverride artwork (vuFaces (true));
    VintageVuMeter meter ("INPUT");
    meter.setSize (258, 164);
    meter.setLevel (1.0f);
    const auto context = paintComponent (meter);

    const auto images = context.itemsOfKind (DrawnItem::Kind::image);
    ASSERT_EQ (images.size(), 1u);
    EXPECT_EQ (images[0].image.getWidth(), 269);
    // The face image lands on the face rectangle rounded to whole pixels: 18.78 becomes 19, 21.48
    // becomes 21, 220.44 becomes 220 and 121.03 becomes 121.
    expectRectangle (images[0].bounds, { 19.0f, 21.0f, 220.0f, 121.0f });

    // The needle at 299.2 degrees, from the pivot (129, 130.41), 84.25 long.
    const juce::Point<float> pivot (129.0f, 130.41f);
    // y grows downward, so 299.2 degrees points up and right: cos is about 0.488 and sin about
    // -0.873, putting the tip near (170.1, 56.9).
    const auto tip = pivot + juce::Point<float> (std::cos (juce::degreesToRadians (299.2f)), std::sin (juce::degreesToRadians (299.2f))) * 84.25f;
    const auto needle = std::find_if (context.items.begin(), context.items.end(),
                                      [] (const DrawnItem& item) { return item.colour == juce::Colour (0xEBC13825); });
    ASSERT_NE (needle, context.items.end());
    // The recorded bounds are the needle path's bounding box: left and bottom at the pivot, right
    // and top at the tip. The 0.7 slack leaves room for the drawn shape's thickness.
    EXPECT_NEAR (needle->bounds.getX(), pivot.x, 0.7f);
    EXPECT_NEAR (needle->bounds.getRight(), tip.x, 0.7f);
    EXPECT_NEAR (needle->bounds.getY(), tip.y, 0.7f);
    EXPECT_NEAR (needle->bounds.getBottom(), pivot.y, 0.7f);

    // The dark dome over the needle's root, clipped to the face.
    const auto cover = std::find_if (context.items.begin(), context.items.end(),
                                     [] (const DrawnItem& item) { return item.colour == juce::Colour (0xFA080808); });
    ASSERT_NE (cover, context.items.end());
    // The dome's clip equals the face image's rectangle, so it cannot spill past the face.
    expectRectangle (cover->clip, { 19.0f, 21.0f, 220.0f, 121.0f });
    // Centred horizontally on the pivot x of 129, 48.496 wide.
    expectRectangle (cover->bounds, { 129.0f - 24.248f, 142.516f - 9.054f, 48.496f, 26.627f }, 0.02f);
}

TEST (VuMeter, theOutputMeterFallsBackToTheInputFace)
{
    const struct
    {
        const char* label;
        bool outputFacePresent;
        int faceWidth;
    } cases[] = { { "OUTPUT", true, 270 }, { "OUTPUT", false, 269 }, { "INPUT", true, 269 }, { "output", true, 269 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.label) + (c.outputFacePresent ? " with" : " without") + " the output face");
        const ScopedArtworkOverride artwork (vuFaces (c.outputFacePresent));
        VintageVuMeter meter (c.label);
        meter.setSize (258, 164);
        const auto images = paintComponent (meter).itemsOfKind (DrawnItem::Kind::image);
        ASSERT_EQ (images.size(), 1u);
        EXPECT_EQ (images[0].image.getWidth(), c.faceWidth);
    }
}

TEST (VuMeter, withoutFacesTheNeedleIsStillDrawn)
{
    // With no artwork, no image is drawn but the needle still appears exactly once.
    const ScopedArtworkOverride artwork ({});
    VintageVuMeter meter ("INPUT");
    meter.setSize (258, 164);
    const auto context = paintComponent (meter);
    EXPECT_TRUE (context.itemsOfKind (DrawnItem::Kind::image).empty());
    EXPECT_EQ (std::count_if (context.items.begin(), context.items.end(),
                              [] (const DrawnItem& item) { return item.colour == juce::Colour (0xEBC13825); }),
               1);
}

TEST (Meters, anEmptyMeterDrawsNothing)
{
    // A zero width, a zero height or both.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (0, 100), juce::Point<int> (100, 0) })
    {
        VintageVuMeter vu ("INPUT");
        vu.setSize (size.x, size.y);
        EXPECT_TRUE (paintComponent (vu).items.empty());

        MeterDisplay gainReduction ("GR", 24.0f, 12.0f);
        gainReduction.setSize (size.x, size.y);
        // A nonzero value, so any drawing here would come from the size check failing rather than
        // from an empty bar.
        gainReduction.setValue (12.0f);
        EXPECT_TRUE (paintComponent (gainReduction).items.empty());
    }
}

//==============================================================================
TEST (GainReductionMeter, valueIsPinnedAndSmallChangesAreIgnored)
{
    // The same table as the VU meter, with 24 as the full scale the value is pinned to. From 12, a
    // step of 0.04 is dropped and 0.05 is kept.
    const struct
    {
        const char* name;
        float start, update;
        bool shown;
        float stored;
    } cases[] = {
        { "above full scale", 0.0f, 30.0f, true, 24.0f },
        { "negative, already at 0", 0.0f, -3.0f, false, 0.0f },
        { "negative from a reading", 6.0f, -3.0f, true, 0.0f },
        { "a change of 0.04", 12.0f, 12.04f, false, 12.0f },
        { "a change of 0.05", 12.0f, 12.05f, true, 12.05f },
        { "not a number empties the bar", 12.0f, std::numeric_limits<float>::quiet_NaN(), true, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterDisplay meter ("GR", 24.0f, 12.0f);
        meter.setValue (c.start);
        EXPECT_EQ (meter.setValue (c.update), c.shown);
        EXPECT_FLOAT_EQ (meter.getValue(), c.stored);
    }

    // 0.048 is 0.2% of 24. For a full scale of 1 the threshold is 0.01, far more than 0.2%, so the
    // threshold is not simply proportional.
    EXPECT_FLOAT_EQ (gainReductionUpdateThreshold (24.0f), 0.048f);
    EXPECT_FLOAT_EQ (gainReductionUpdateThreshold (1.0f), 0.01f);
}

TEST (GainReductionMeter, geometryAtTheLargeEditorSize)
{
    const auto geometry = gainReductionGeometry (126.0f, 340.0f);
    // The title band is the top 10% of 340.
    expectRectangle (geometry.titleBand, { 0.0f, 0.0f, 126.0f, 34.0f });
    EXPECT_FLOAT_EQ (geometry.titleFontHeight, 13.0f);
    // The tube and the bar are both centred on x = 63 (half of 126). The bar is 10 px shorter than
    // the tube at each end: 79.9 - 69.9 = 10 and 258 - 238 = 20.
    expectRectangle (geometry.tube, { 55.5f, 69.9f, 15.0f, 258.0f });
    expectRectangle (geometry.bar, { 58.65f, 79.9f, 8.7f, 238.0f });
    EXPECT_NEAR (geometry.scaleFontHeight, 8.82f, 1.0e-4f);
    EXPECT_NEAR (geometry.scaleTextX, 79.5f, 1.0e-4f);
}

TEST (GainReductionMeter, theLitPartRisesFromTheBottom)
{
    const struct
    {
        float value;
        float unlitHeight;
    } cases[] = { { 0.0f, 238.0f }, { 12.0f, 119.0f }, { 24.0f, 0.0f }, { 30.0f, 0.0f }, { 6.0f, 178.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        MeterDisplay meter ("GR", 24.0f, 12.0f);
        meter.setSize (126, 340);
        meter.setValue (c.value);
        const auto context = paintComponent (meter);

        const auto covers = context.itemsOfKind (DrawnItem::Kind::rectangle);
        // The unlit part is a single dark translucent rectangle laid over the top of the full
        // gradient bar, and it is the only rectangle drawn.
        ASSERT_EQ (covers.size(), 1u);
        EXPECT_EQ (covers[0].colour, juce::Colour (0xBD000000));
        expectRectangle (covers[0].bounds, { 58.65f, 79.9f, 8.7f, c.unlitHeight });
    }
}

TEST (GainReductionMeter, paintsTitleLampGradientAndScale)
{
    MeterDisplay meter ("GR", 24.0f, 12.0f);
    meter.setSize (126, 340);
    const auto context = paintComponent (meter);

    const auto glyphs = context.itemsOfKind (DrawnItem::Kind::glyph);
    // glyphs[4] is therefore the first scale glyph, the "2" of "24".
    ASSERT_EQ (glyphs.size(), 4u + 2u + 2u + 1u); // "GR" twice, "24", "12", "0"
    EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), 13.0f);
    EXPECT_NEAR (glyphs[4].bounds.getX(), 79.5f, 1.0e-3f);
    EXPECT_NEAR (glyphs[4].font.getHeight(), 8.82f, 1.0e-4f);
    EXPECT_EQ (glyphs[4].colour, juce::Colour (0xC2221E18));

    const auto bar = std::find_if (context.items.begin(), context.items.end(), [] (const DrawnItem& item) { return item.isGradient; });
    ASSERT_NE (bar, context.items.end());
    EXPECT_EQ (bar->gradient.getColour (0), juce::Colour (0xFF50B14C));
    EXPECT_EQ (bar->gradient.getColourAtPosition (0.58), juce::Colour (0xFFE2B736));
    EXPECT_EQ (bar->gradient.getColour (bar->gradient.getNumColours() - 1), juce::Colour (0xFFC13825));
    // The gradient runs from the bar's bottom (79.9 + 238 = 317.9, green) to its top (79.9, red).
    EXPECT_NEAR (bar->gradient.point1.y, 317.9f, 1.0e-3f);
    EXPECT_NEAR (bar->gradient.point2.y, 79.9f, 1.0e-3f);

    // The three marks beside the tube: full scale at the top, the middle, 0 at the bottom.
    std::vector<float> markHeights;
    // The marks are picked out among the paths by the scale colour. They start 3 px right of the
    // tube's edge at 70.5, and the middle one is at 79.9 + 119 = 198.9.
    for (const auto& item : context.itemsOfKind (DrawnItem::Kind::path))
        if (item.colour == juce::Colour (0xC2221E18))
        {
            EXPECT_NEAR (item.bounds.getX(), 73.5f, 1.0e-3f);
            EXPECT_NEAR (item.bounds.getWidth(), 5.0f, 1.0e-3f);
            markHeights.push_back (item.bounds.getCentreY());
        }
    ASSERT_EQ (markHeights.size(), 3u);
    EXPECT_NEAR (markHeights[0], 79.9f, 1.0e-3f);
    EXPECT_NEAR (markHeights[1], 198.9f, 1.0e-3f);
    EXPECT_NEAR (markHeights[2], 317.9f, 1.0e-3f);
}
} // namespace
