#pragma once

#include <JuceHeader.h>

// Letter case in names the user gives (preset names, output file names), compared the same
// way in every program and under every locale: Unicode's simple case folding, from a table
// built into the product. The framework's own case functions follow the C library's current
// locale, which a command-line tool never sets up (only ASCII letters fold) and a host may
// set to Turkish (where "I" and "i" are different letters).
namespace vesk
{
// The code point's simple case folding; itself when it has none.
juce::juce_wchar foldCase (juce::juce_wchar character) noexcept;

// The whole text folded, code point by code point.
juce::String foldCase (const juce::String& text);

// The same name apart from letter case.
bool sameNameIgnoringCase (const juce::String& a, const juce::String& b);
} // namespace vesk
