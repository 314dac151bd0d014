/*
 * Folds letter case by Unicode simple case folding, the same way under every locale: ASCII letters
 * by arithmetic, every other code point by a binary search in a built-in table, then code point by
 * code point for whole texts and for comparing two names. The search needs the table sorted
 * ascending by its source code point.
 */
#include "NameFolding.h"

#include <algorithm>
#include <iterator>

namespace vesk
{
namespace
{
    struct Folding
    {
        juce::juce_wchar from, to;
    };

    constexpr Folding foldings[] = {
#include "CaseFoldingTable.inc"
    };
} // namespace

juce::juce_wchar foldCase (juce::juce_wchar character) noexcept
{
    // Nothing below 'A' folds; ASCII letters are the common case and need no search.
    if (character < 'A')
        return character;
    // For example 'Q' (0x51) becomes 0x51 + 0x20 = 0x71, 'q'.
    if (character <= 'Z')
        return character + ('a' - 'A');
    if (character < 0x80)
        return character;

    // A code point the table does not list folds to itself.
    const auto found = std::lower_bound (std::begin (foldings), std::end (foldings), character,
                                         [] (const Folding& entry, juce::juce_wchar value) { return entry.from < value; });
    return found != std::end (foldings) && found->from == character ? found->to : character;
}

juce::String foldCase (const juce::String& text)
{
    juce::String folded;
    // Only a size hint: the folded text may take a different number of bytes.
    folded.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        folded << juce::String::charToString (foldCase (p.getAndAdvance()));
    return folded;
}

bool sameNameIgnoringCase (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer(), q = b.getCharPointer();
    for (;;)
    {
        const auto x = p.getAndAdvance(), y = q.getAndAdvance();
        if (foldCase (x) != foldCase (y))
            return false;
        // The end is checked after the comparison, so the loop stops at the first difference or at
        // a's terminator matched in b.
        if (x == 0)
            return true;
    }
}
} // namespace vesk
