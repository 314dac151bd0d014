#pragma once

#include "Measurements.h"

#include <JuceHeader.h>

// Drawing the measurements as pictures.
namespace analyze
{
constexpr int sheetWidth = 1600, sheetHeight = 1200;
constexpr int indexColumns = 6, indexCellWidth = 300, indexCellHeight = 210, indexHeaderHeight = 90;

struct SheetHeading
{
    juce::String title;    // the preset's name or the changed parameters
    juce::String settings; // every parameter as the user reads it
    juce::String version;  // the tool's name and version
};

// The tone-burst chart's output scale in dBFS, low and high: chosen from the traces, so
// that every one of them lies inside with room above for the legend.
std::pair<double, double> burstLevelRange (const Measurements& measurements);

// The five charts and a table of the figures, sheetWidth × sheetHeight pixels.
juce::Image drawSheet (const SheetHeading& heading, const Measurements& measurements);

struct IndexEntry
{
    juce::String name;
    ResponseCurve response; // at the index's level
    double thdPercent = 0.0;
};

// The atlas: every entry's response and THD in a grid of indexColumns columns.
juce::Image drawIndex (const juce::String& title, const juce::String& version, const std::vector<IndexEntry>& entries);

// The index sheet's size for that many entries.
juce::Rectangle<int> indexSize (int entries);
} // namespace analyze
