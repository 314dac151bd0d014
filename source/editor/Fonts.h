#pragma once

#include <JuceHeader.h>

namespace vesk::editor
{
// The editor's fonts, built the same way on JUCE 7 (height and style) and JUCE 8 (FontOptions).
// Both give the default sans-serif typeface.
juce::Font makeFont (float height, int styleFlags);

// A font whose typeface style is named, e.g. "Bold" or "Plain".
juce::Font makeFont (float height, const juce::String& typefaceStyle);

// The width of a line of text in that font (JUCE 8 measures through a glyph arrangement).
float textWidth (const juce::Font& font, const juce::String& text);

// The box to draw a single character into with Graphics::drawText, left-justified: the same
// left edge, top and height as `box`, and wide enough for any glyph of a font of this height.
// JUCE 8 leaves out a glyph wider than its box, where JUCE 7 let it overflow; the width of a
// left-justified box does not move the glyph on either.
juce::Rectangle<float> roomForAnyGlyph (juce::Rectangle<float> box, float fontHeight);
} // namespace vesk::editor
