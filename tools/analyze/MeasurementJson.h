#pragma once

#include "Measurements.h"
#include "SheetDrawing.h"

// The figures behind a sheet as JSON: levels in dB (dBFS for absolute levels), frequencies
// in Hz, times in ms; a figure that could not be found is null.
namespace analyze
{
juce::var sheetToJson (const SheetHeading& heading, const juce::var& parameters, const Measurements& measurements);
} // namespace analyze
