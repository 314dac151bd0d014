#pragma once

#include <JuceHeader.h>

#include <vector>

// A chart's axes: maps data to pixels and draws the frame, grid, ticks and axis titles.
namespace analyze
{
struct Axis
{
    double low = 0.0, high = 1.0;
    bool logarithmic = false;
    juce::String title;           // with its unit, e.g. "gain (dB)"
    std::vector<double> ticks;    // labelled grid lines
    std::function<juce::String (double)> label = [] (double v) { return juce::String (v, 0); };

    // 0 at `low`, 1 at `high`.
    double proportion (double value) const;
};

// Frequency ticks for a log axis: 20, 50, 100, 200, 500, 1k, ... up to `high`.
std::vector<double> frequencyTicks (double low, double high);
juce::String frequencyLabel (double hz);

// Evenly spaced ticks from `low` to `high`.
std::vector<double> evenTicks (double low, double high, double step);

// The top of a level axis in dB, from the data: at least `headroomDb` above the largest
// level, on a multiple of `step`, so that no trace runs along the frame's edge or under its
// legend. Silence
// and levels below -60 dB read as -60 dB.
double levelAxisTop (double largestDb, double headroomDb, double step);

class PlotFrame
{
public:
    // `bounds` is the whole panel; the plot area is inset to leave room for the labels.
    // A right axis is drawn only when it has a title.
    PlotFrame (juce::Rectangle<float> bounds, const juce::String& title, Axis x, Axis y, Axis right = {});

    void drawBackground (juce::Graphics& g) const;

    juce::Point<float> toPixels (double x, double y, bool onRightAxis = false) const;

    // A polyline through the points inside the plot area, clipped there.
    void drawCurve (juce::Graphics& g, const std::vector<double>& xs, const std::vector<double>& ys, juce::Colour colour,
                    float thickness = 1.6f, bool onRightAxis = false, bool dashed = false) const;

    // A line of legend entries along the plot area's top.
    void drawLegend (juce::Graphics& g, const juce::StringArray& names, const std::vector<juce::Colour>& colours,
                     const std::vector<bool>& dashed = {}) const;

    // A text in the plot area's top-right corner, one line per entry.
    void drawNote (juce::Graphics& g, const juce::StringArray& lines) const;

    juce::Rectangle<float> plotArea() const { return area; }

private:
    juce::Rectangle<float> panel, area;
    juce::String heading;
    Axis xAxis, yAxis, rightAxis;
};
} // namespace analyze
