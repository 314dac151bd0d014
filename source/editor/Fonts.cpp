/*
 * Wraps font construction and text measurement so the rest of the editor calls one API on any JUCE
 * version. Each function picks at compile time between the JUCE 8 FontOptions and GlyphArrangement
 * calls and the older Font constructor and width method.
 */
#include "editor/Fonts.h"

#include "FrameworkCompatibility.h"

namespace vesk::editor
{
juce::Font makeFont (float height, int styleFlags)
{
#if VESK_JUCE_AT_LEAST(8, 0, 0)
    return juce::Font (juce::FontOptions (height, styleFlags));
#else
    return juce::Font (height, styleFlags);
#endif
}

juce::Font makeFont (float height, const juce::String& typefaceStyle)
{
#if VESK_JUCE_AT_LEAST(8, 0, 0)
    return juce::Font (juce::FontOptions (height, juce::Font::plain).withStyle (typefaceStyle));
#else
    return juce::Font (height, juce::Font::plain).withTypefaceStyle (typefaceStyle);
#endif
}

float textWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}

// Widening keeps any wider box as it is. For example, a 10-wide box with fontHeight 12 becomes 24
// wide, while a 30-wide box stays 30.
juce::Rectangle<float> roomForAnyGlyph (juce::Rectangle<float> box, float fontHeight)
{
    // The widest glyphs of a sans-serif face ("W", "@") stay within one font height.
    return box.withWidth (juce::jmax (box.getWidth(), 2.0f * fontHeight));
}
} // namespace vesk::editor
