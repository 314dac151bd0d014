/*
 * Works out where the faceplate's markings sit and draws them: knob scales, gain-trim dots and
 * labels, selector legends, group titles, engraved and tracked lettering, and bitmap artwork.
 * Positions are points on a circle around a control's centre, at angles in radians that grow
 * clockwise on screen because y points down. Most drawing functions paint an offset lighter or
 * darker copy first and the ink on top of it. Fonts come from makeFont and colours from the
 * palette with byte alphas through withAlphaByte.
 */
#include "editor/DrawingHelpers.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"

#include <cmath>

namespace vesk::editor
{
namespace
{
    // Angle 0 lies right of the centre; with y pointing down, pi/2 lands below it and 3pi/2
    // straight above.
    juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle) };
    }

    float selectorLegendAngle (int k)
    {
        // Five positions 65 degrees apart: k = 0..4 gives 140, 205, 270, 335 and 400 degrees, the
        // middle one straight above the centre.
        return juce::degreesToRadians (140.0f + 65.0f * (float) k);
    }

    float selectorLegendRadius (juce::Rectangle<float> switchBounds)
    {
        // 22 % of the switch's smaller side: a 100 by 120 switch gives a radius of 22.
        return 0.22f * juce::jmin (switchBounds.getWidth(), switchBounds.getHeight());
    }

    float gainTrimRadius (juce::Rectangle<float> knobBounds)
    {
        // Two units outside the circle inscribed in the knob: a 100 by 100 knob gives 52.
        return juce::jmin (knobBounds.getWidth(), knobBounds.getHeight()) / 2.0f + 2.0f;
    }
} // namespace

juce::Rectangle<int> nearestIntegerRectangle (juce::Rectangle<float> area)
{
    // Position and size are rounded separately, so the right edge is not the rounded right edge:
    // (0.4, 0, 10.4, 5) gives (0, 0, 10, 5).
    return { juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
             juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) };
}

float trackedAdvance (juce::juce_wchar character, float fontHeight)
{
    // An estimate rather than a font measurement: a space advances 0.34 of the height, any other
    // character 0.56.
    return (character == ' ' ? 0.34f : 0.56f) * fontHeight;
}

// Tracking is added between characters only, one fewer than the length: "AB" at height 10 with
// tracking 2 is 5.6 + 5.6 + 2 = 13.2.
float trackedTextWidth (const juce::String& text, float fontHeight, float tracking)
{
    auto width = 0.0f;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        width += trackedAdvance (p.getAndAdvance(), fontHeight);

    return width + tracking * (float) (text.length() - 1);
}

float groupTitleGap (const juce::String& title)
{
    // Half the width kept clear of the rule lines around a title, 8.8 per character held to
    // 88..170: "TONE CELLS" (10 characters) gives 88, "OPTICAL STAGE" (13) gives 114.4.
    return juce::jlimit (88.0f, 170.0f, 8.8f * (float) title.length());
}

juce::Rectangle<float> knobTickBox (juce::Rectangle<float> knobBounds, int i)
{
    // The scale sits 10 units outside 0.4 of the knob's size.
    const auto radius = (0.4f * juce::jmin (knobBounds.getWidth(), knobBounds.getHeight()) + 18.0f) - 8.0f;
    // Eleven positions spread over 4.537856 radians from 2.443461, so i = 0 sits lower left, i = 5
    // lands at 3pi/2 straight above, and i = 10 lower right; a 200 by 200 knob gives a radius of
    // 90.
    const auto angle = 2.443461f + ((float) i / 10.0f) * 4.537856f;
    const auto p = pointOnCircle (knobBounds.getCentre(), radius, angle);
    // A 26 by 20 box centred on the point, wide enough for "10".
    return { p.x - 13.0f, p.y - 10.0f, 26.0f, 20.0f };
}

juce::Rectangle<float> gainTrimDot (juce::Rectangle<float> knobBounds, int i)
{
    // Eleven dots over 4.1887903 radians from 2.6179938; i = 5 lands at 3pi/2, straight above the
    // centre, under the "0" label.
    const auto angle = 2.6179938f + ((float) i / 10.0f) * 4.1887903f;
    // The two ends and the centre dot are drawn larger than the eight between them.
    const auto diameter = (i == 0 || i == 5 || i == 10) ? 4.6f : 3.2f;
    const auto p = pointOnCircle (knobBounds.getCentre(), gainTrimRadius (knobBounds), angle);
    return { p.x - diameter / 2.0f, p.y - diameter / 2.0f, diameter, diameter };
}

std::array<GainTrimLabel, 4> gainTrimLabels (juce::Rectangle<float> knobBounds)
{
    const auto c = knobBounds.getCentre();
    const auto radius = gainTrimRadius (knobBounds);
    // Boxes follow the trim radius: "0" above the top dot, "-18" and "+18" level with the lower
    // ends on the left and right, "dB" near the knob's bottom edge.
    return { {
        { "0", { c.x - 14.0f, c.y - radius - 13.0f, 28.0f, 16.0f } },
        { "-18", { c.x - radius - 20.0f, c.y + radius - 14.0f, 40.0f, 16.0f } },
        { "+18", { c.x + radius - 20.0f, c.y + radius - 14.0f, 40.0f, 16.0f } },
        { "dB", { c.x - 14.0f, knobBounds.getBottom() - 9.0f, 28.0f, 16.0f } },
    } };
}

juce::Line<float> selectorLegendTick (juce::Rectangle<float> switchBounds, int k)
{
    const auto c = switchBounds.getCentre();
    const auto r = selectorLegendRadius (switchBounds);
    const auto angle = selectorLegendAngle (k);
    // A 6.5-unit radial tick starting on the legend radius.
    return { pointOnCircle (c, r, angle), pointOnCircle (c, r + 6.5f, angle) };
}

juce::Rectangle<float> selectorLegendLabelBox (juce::Rectangle<float> switchBounds, int k, const juce::String& label)
{
    // Labels longer than two characters get the wider box.
    const auto width = label.length() > 2 ? 30.0f : 24.0f;
    const auto centre = pointOnCircle (switchBounds.getCentre(), selectorLegendRadius (switchBounds) + 20.0f,
                                       selectorLegendAngle (k));
    // Labels sit 20 units beyond the tick's inner end, on the same angle.
    return juce::Rectangle<float> (width, 14.0f).withCentre (centre);
}

void drawRealisticAsset (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float opacity)
{
    // An invalid image draws nothing, leaving whatever is already painted there.
    if (! image.isValid())
        return;

    // Fills the integer rectangle exactly, whatever the image's aspect ratio.
    const auto target = nearestIntegerRectangle (area);
    // A rectangle that rounds to zero width or height also draws nothing, which also keeps the
    // scale below finite.
    if (target.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);
    // x and y scale separately, so the image is stretched: 100 by 50 into 200 by 200 scales by 2
    // and 4, then moves to the target's corner.
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) target.getWidth() / (float) image.getWidth(),
                                                                 (float) target.getHeight() / (float) image.getHeight())
                                       .translated ((float) target.getX(), (float) target.getY()));
}

void drawRealisticAssetFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float opacity)
{
    if (! image.isValid())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);

    const auto target = nearestIntegerRectangle (area);
    // Keeps the aspect ratio, centres the image and only ever shrinks it, so a smaller image stays
    // at its own size.
    g.drawImageWithin (image, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                       juce::RectanglePlacement::xMid | juce::RectanglePlacement::yMid
                           | juce::RectanglePlacement::onlyReduceInSize);
}

void drawEngravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       float fontHeight, juce::Justification justification)
{
    g.setFont (makeFont (fontHeight, juce::Font::plain));
    g.setColour (withAlphaByte (juce::Colours::white, 0x26));
    // The faint white copy 1.2 units lower goes first so the ink covers it, leaving a light edge
    // under each letter.
    g.drawText (text, area.translated (0.0f, 1.2f), justification, false);
    g.setColour (withAlphaByte (hardwareInk, 0xE6));
    g.drawText (text, area, justification, false);
}

void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight,
                      juce::Justification justification, juce::Colour colour, float tracking)
{
    g.setFont (makeFont (fontHeight, "Plain"));
    g.setColour (colour);

    // Each character is placed and drawn on its own, which is how the tracking between letters
    // takes effect.
    forEachTrackedGlyph (text, area, fontHeight, justification, tracking,
                         [&g, fontHeight] (juce::juce_wchar character, juce::Rectangle<float> box)
                         {
                             // A space only advances; JUCE 8 would still hand it to the context.
                             if (juce::CharacterFunctions::isWhitespace (character))
                                 return;

                             g.drawText (juce::String::charToString (character), roomForAnyGlyph (box, fontHeight),
                                         juce::Justification::centredLeft, false);
                         });
}

void drawHardwareGroupTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
{
    // Each rule stops gap units short of the centre, leaving twice the gap open for the title.
    const auto gap = groupTitleGap (title);
    const auto c = area.getCentre();

    g.setColour (withAlphaByte (hardwareInk, 0x6B));
    g.drawLine (area.getX(), c.y, c.x - gap, c.y, 1.0f);
    g.drawLine (c.x + gap, c.y, area.getRight(), c.y, 1.0f);

    // Same light-copy-then-ink order as drawEngravedText, in tracked lettering at a fixed 21
    // height.
    drawTrackedText (g, title, area.translated (0.0f, 1.2f), 21.0f, juce::Justification::centred,
                     withAlphaByte (juce::Colours::white, 0x24), 2.2f);
    drawTrackedText (g, title, area, 21.0f, juce::Justification::centred, withAlphaByte (hardwareInk, 0xE0), 2.2f);
}

void drawKnobTicks (juce::Graphics& g, juce::Rectangle<float> knobBounds)
{
    g.setFont (makeFont (14.0f, juce::Font::plain));
    g.setColour (withAlphaByte (hardwareInk, 0xDB));

    // Eleven numbers, 0 to 10, one in each tick box.
    for (int i = 0; i <= 10; ++i)
        g.drawText (juce::String (i), knobTickBox (knobBounds, i), juce::Justification::centred, true);
}

void drawGainTrimScale (juce::Graphics& g, juce::Rectangle<float> knobBounds)
{
    for (int i = 0; i <= 10; ++i)
    {
        const auto dot = gainTrimDot (knobBounds, i);
        // A dark copy 1 unit lower under each dot, then the light dot over it.
        g.setColour (withAlphaByte (juce::Colours::black, 0x8C));
        g.fillEllipse (dot.translated (0.0f, 1.0f));
        g.setColour (withAlphaByte (railTextColour, 0xE0));
        g.fillEllipse (dot);
    }

    for (const auto& label : gainTrimLabels (knobBounds))
    {
        // Shadow copy 1.1 units lower first, then the label in rail colour over it.
        drawTrackedText (g, label.text, label.box.translated (0.0f, 1.1f), 12.0f, juce::Justification::centred,
                         withAlphaByte (juce::Colours::black, 0xC7), 0.9f);
        drawTrackedText (g, label.text, label.box, 12.0f, juce::Justification::centred,
                         withAlphaByte (railTextColour, 0xE0), 0.9f);
    }
}

void drawSelectorLegend (juce::Graphics& g, juce::Rectangle<float> switchBounds, const std::array<const char*, 5>& labels)
{
    g.setColour (withAlphaByte (hardwareInk, 0xBD));
    g.setFont (makeFont (12.5f, juce::Font::plain));

    // Five positions, matching the array's size and selectorLegendAngle's spacing.
    for (int k = 0; k < 5; ++k)
    {
        g.drawLine (selectorLegendTick (switchBounds, k), 1.0f);
        const juce::String label (labels[(size_t) k]);
        g.drawText (label, selectorLegendLabelBox (switchBounds, k, label), juce::Justification::centred, true);
    }
}
} // namespace vesk::editor
