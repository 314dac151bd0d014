/*
 * Draws ProgressBar's line with carriage returns, so each update overwrites the last, and writes
 * nothing when the visible text would not change.
 */
#include "ProgressBar.h"

#include <algorithm>

namespace render
{
void ProgressBar::update (double fraction, const std::string& note)
{
    if (! shown)
        return;
    // Truncation shows 0.999 as 99%; 100% appears only at completion.
    const int percent = std::clamp (static_cast<int> (fraction * 100.0), 0, 100);
    if (percent == lastPercent && note == lastNote)
        return;
    lastPercent = percent;
    lastNote = note;

    // Example: 45% of the 40-character width fills 18 '#' and 22 '.'.
    const int filled = percent * width / 100;
    auto line = "rendering [" + std::string ((size_t) filled, '#') + std::string ((size_t) (width - filled), '.') + "] "
                + std::to_string (percent) + "%";
    if (! note.empty())
        line += "  " + note;

    // A shorter line than the last one leaves no characters of it behind.
    const auto padding = lastLength > line.size() ? lastLength - line.size() : 0;
    out << "\r" << line << std::string (padding, ' ') << std::flush;
    lastLength = line.size();
}

void ProgressBar::clear()
{
    if (shown && lastLength > 0)
        out << "\r" << std::string (lastLength, ' ') << "\r" << std::flush;
    // The reset makes the next update draw again, even at the same percentage.
    lastPercent = -1;
    lastNote.clear();
    lastLength = 0;
}
} // namespace render
