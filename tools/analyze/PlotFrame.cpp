/*
 * Lays out and draws one chart panel and maps data values onto it. PlotFrame's constructor insets
 * the plot area inside the panel to leave margins for labels, and each Axis turns a value into a
 * 0–1 proportion, on a linear or logarithmic scale, that toPixels scales to the area.
 * drawBackground is meant to run first, drawing the title, grid, tick labels and axis titles.
 * drawCurve, drawLegend and drawNote then draw over it. The free functions pick the tick values
 * and the top of a level axis.
 */
#include "PlotFrame.h"

#include "SheetStyle.h"

#include <algorithm>
#include <cmath>

namespace analyze
{
namespace
{
    // The right margin widens only when a right axis has a title, because only then are its labels
    // and title drawn.
    constexpr float leftMargin = 62.0f, rightMarginWithAxis = 62.0f, rightMargin = 16.0f;
    constexpr float topMargin = 34.0f, bottomMargin = 44.0f;
} // namespace

double Axis::proportion (double value) const
{
    // On a log axis, both low and value must be above zero; for 1 kHz on 20 Hz–20 kHz the
    // proportion is log 50 / log 1000 ≈ 0.566. On a linear axis, −12 on −60..0 gives 0.8.
    if (logarithmic)
        return std::log (value / low) / std::log (high / low);
    return (value - low) / (high - low);
}

std::vector<double> frequencyTicks (double low, double high)
{
    std::vector<double> ticks;
    // Decades start at 10, so nothing below 10 Hz is ever ticked; for 20 Hz–20 kHz this gives 20,
    // 50, 100, 200, 500, 1k, 2k, 5k, 10k and 20k.
    for (double decade = 10.0; decade <= high; decade *= 10.0)
        for (const double step : { 1.0, 2.0, 5.0 })
            if (const double f = decade * step; f >= low && f <= high)
                ticks.push_back (f);
    return ticks;
}

juce::String frequencyLabel (double hz)
{
    // From 1 kHz up, the label is in kHz with one decimal place only below 10 kHz and off the
    // whole thousand, so 1500 reads "1.5k"; below 1 kHz the value is rounded to an integer, so 20
    // reads "20".
    return hz >= 1000.0 ? juce::String (hz / 1000.0, hz >= 10000.0 || std::fmod (hz, 1000.0) == 0.0 ? 0 : 1) + "k"
                        : juce::String (juce::roundToInt (hz));
}

std::vector<double> evenTicks (double low, double high, double step)
{
    std::vector<double> ticks;
    // The walk starts at the first multiple of step at or above low. The tiny tolerance keeps high
    // itself despite rounding in the repeated additions, and values within it of zero are snapped
    // to 0. For −50..10 in steps of 10 this gives seven ticks. step must be above zero.
    for (double v = std::ceil (low / step) * step; v <= high + step * 1e-9; v += step)
        ticks.push_back (std::abs (v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

double levelAxisTop (double largestDb, double headroomDb, double step)
{
    // NaN or −∞ from silence, and anything below −60, count as −60. With a headroom of 6 and a
    // step of 10, −3 dB gives a top of 10, and silence gives −54, rounded up to −50.
    const auto largest = std::isfinite (largestDb) ? std::max (largestDb, -60.0) : -60.0;
    return step * std::ceil ((largest + headroomDb) / step);
}

PlotFrame::PlotFrame (juce::Rectangle<float> bounds, const juce::String& title, Axis x, Axis y, Axis right)
    : panel (bounds), heading (title), xAxis (std::move (x)), yAxis (std::move (y)), rightAxis (std::move (right))
{
    const float rightSpace = rightAxis.title.isNotEmpty() ? rightMarginWithAxis : rightMargin;
    area = { bounds.getX() + leftMargin, bounds.getY() + topMargin, bounds.getWidth() - leftMargin - rightSpace,
             bounds.getHeight() - topMargin - bottomMargin };
}

juce::Point<float> PlotFrame::toPixels (double x, double y, bool onRightAxis) const
{
    const auto& vertical = onRightAxis ? rightAxis : yAxis;
    // The y proportion is subtracted from the bottom because screen y grows downward, so larger
    // values sit higher.
    return { area.getX() + (float) xAxis.proportion (x) * area.getWidth(),
             area.getBottom() - (float) vertical.proportion (y) * area.getHeight() };
}

void PlotFrame::drawBackground (juce::Graphics& g) const
{
    g.setColour (style::print);
    g.setFont (style::boldFont (17.0f));
    // The heading goes in the strip above the plot area, aligned with the plot's left edge.
    g.drawText (heading, panel.withHeight (topMargin - 6.0f).withTrimmedLeft (leftMargin), juce::Justification::bottomLeft, true);

    g.setColour (style::plotBackground);
    g.fillRect (area);

    g.setFont (style::font (13.0f));
    for (const auto tick : xAxis.ticks)
    {
        const float px = area.getX() + (float) xAxis.proportion (tick) * area.getWidth();
        g.setColour (style::grid);
        g.drawVerticalLine (juce::roundToInt (px), area.getY(), area.getBottom());
        g.setColour (style::print);
        g.drawText (xAxis.label (tick), juce::Rectangle<float> (px - 30.0f, area.getBottom() + 3.0f, 60.0f, 16.0f),
                    juce::Justification::centredTop, false);
    }

    const auto drawVerticalTicks = [&] (const Axis& axis, bool right)
    {
        for (const auto tick : axis.ticks)
        {
            const float py = area.getBottom() - (float) axis.proportion (tick) * area.getHeight();
            // Only the left axis draws grid lines; right-axis ticks are labels alone, so the two
            // scales' lines do not cross the area twice.
            if (! right)
            {
                g.setColour (style::grid);
                g.drawHorizontalLine (juce::roundToInt (py), area.getX(), area.getRight());
            }
            g.setColour (style::print);
            const auto box = right ? juce::Rectangle<float> (area.getRight() + 5.0f, py - 8.0f, 50.0f, 16.0f)
                                   : juce::Rectangle<float> (area.getX() - 55.0f, py - 8.0f, 50.0f, 16.0f);
            g.drawText (axis.label (tick), box, right ? juce::Justification::centredLeft : juce::Justification::centredRight, false);
        }
    };
    drawVerticalTicks (yAxis, false);

    g.setColour (style::print);
    g.drawText (xAxis.title, juce::Rectangle<float> (area.getX(), area.getBottom() + 21.0f, area.getWidth(), 18.0f),
                juce::Justification::centred, false);

    const auto drawVerticalTitle = [&] (const juce::String& text, float centreX)
    {
        juce::Graphics::ScopedSaveState state (g);
        // The text is rotated −90° about its own centre, so the box is laid out as if horizontal,
        // as long as the area is tall.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centreX, area.getCentreY()));
        g.drawText (text, juce::Rectangle<float> (centreX - area.getHeight() / 2.0f, area.getCentreY() - 9.0f, area.getHeight(), 18.0f),
                    juce::Justification::centred, false);
    };
    drawVerticalTitle (yAxis.title, panel.getX() + 10.0f);

    if (rightAxis.title.isNotEmpty())
    {
        drawVerticalTicks (rightAxis, true);
        g.setColour (style::print);
        drawVerticalTitle (rightAxis.title, panel.getRight() - 10.0f);
    }

    g.setColour (style::faintPrint);
    // The border is drawn last so that it sits over the grid lines' ends.
    g.drawRect (area, 1.0f);
}

void PlotFrame::drawCurve (juce::Graphics& g, const std::vector<double>& xs, const std::vector<double>& ys, juce::Colour colour,
                           float thickness, bool onRightAxis, bool dashed) const
{
    juce::Path path;
    bool started = false;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
    {
        // A non-finite y ends the current subpath, so missing figures leave a gap instead of a
        // line to a wild point; x is not checked. Only as many points as the shorter vector are
        // used.
        if (! std::isfinite (ys[i]))
        {
            started = false;
            continue;
        }
        const auto p = toPixels (xs[i], ys[i], onRightAxis);
        if (started)
            path.lineTo (p);
        else
            path.startNewSubPath (p);
        started = true;
    }

    // The saved state undoes the clip region afterwards, so later drawing is not confined to the
    // area.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.toNearestInt());
    g.setColour (colour);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (dashed)
    {
        // Dashes are 6 px on and 4 px off.
        const float lengths[] = { 6.0f, 4.0f };
        juce::Path dashes;
        stroke.createDashedStroke (dashes, path, lengths, 2);
        g.fillPath (dashes);
    }
    else
    {
        g.strokePath (path, stroke);
    }
}

void PlotFrame::drawLegend (juce::Graphics& g, const juce::StringArray& names, const std::vector<juce::Colour>& colours,
                            const std::vector<bool>& dashed) const
{
    g.setFont (style::font (13.0f));
    float x = area.getX() + 8.0f;
    const float y = area.getY() + 8.0f;
    for (int i = 0; i < names.size(); ++i)
    {
        // Colours repeat when there are fewer of them than names; a missing dashed flag means a
        // solid swatch.
        const auto colour = colours[(size_t) i % colours.size()];
        g.setColour (colour);
        const bool isDashed = (size_t) i < dashed.size() && dashed[(size_t) i];
        if (isDashed)
        {
            g.fillRect (x, y + 6.0f, 7.0f, 2.0f);
            g.fillRect (x + 11.0f, y + 6.0f, 7.0f, 2.0f);
        }
        else
        {
            g.fillRect (x, y + 6.0f, 18.0f, 2.5f);
        }
        const float width = vesk::editor::textWidth (style::font (13.0f), names[i]) + 6.0f;
        g.setColour (style::print);
        g.drawText (names[i], juce::Rectangle<float> (x + 22.0f, y, width, 15.0f), juce::Justification::centredLeft, false);
        // Each entry advances by its 22 px swatch and gap, its measured text width and a 12 px
        // space before the next.
        x += 22.0f + width + 12.0f;
    }
}

void PlotFrame::drawNote (juce::Graphics& g, const juce::StringArray& lines) const
{
    g.setFont (style::font (13.0f));
    float width = 0.0f;
    for (const auto& line : lines)
        width = std::max (width, vesk::editor::textWidth (style::font (13.0f), line));
    // The box is sized to the widest line and 16 px per line, and it is right-aligned 6 px inside
    // the area's right edge; its background is partly transparent so the traces beneath still
    // show.
    const juce::Rectangle<float> box (area.getRight() - width - 18.0f, area.getY() + 6.0f, width + 12.0f, 16.0f * (float) lines.size() + 6.0f);
    g.setColour (style::background.withAlpha (0.8f));
    g.fillRect (box);
    g.setColour (style::print);
    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], box.reduced (6.0f, 3.0f).withHeight (16.0f).translated (0.0f, 16.0f * (float) i),
                    juce::Justification::centredRight, false);
}
} // namespace analyze
