#pragma once

#include "editor/Fonts.h"
#include "editor/Palette.h"

// The sheets wear the unit's rail: cream print on the dark ink of the faceplate, with the
// lamp's amber and the meter's red and green for the curves.
namespace analyze::style
{
inline const juce::Colour background = vesk::editor::hardwareInk;
inline const juce::Colour plotBackground = vesk::editor::hardwareInk.brighter (0.35f);
inline const juce::Colour print = vesk::editor::railTextColour;
inline const juce::Colour faintPrint = vesk::editor::withAlphaByte (vesk::editor::railTextColour, 0x40);
inline const juce::Colour grid = vesk::editor::withAlphaByte (vesk::editor::railTextColour, 0x26);

// Curves, in the order of the measurements' series.
inline const std::vector<juce::Colour> series { vesk::editor::hardwareAmber, vesk::editor::hardwareGreen,
                                                vesk::editor::hardwareRed, vesk::editor::railTextColour,
                                                vesk::editor::hardwareAmber.withRotatedHue (0.5f) };

inline juce::Font font (float height) { return vesk::editor::makeFont (height, juce::Font::plain); }
inline juce::Font boldFont (float height) { return vesk::editor::makeFont (height, juce::Font::bold); }
} // namespace analyze::style
