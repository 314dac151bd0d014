#pragma once

#include <ostream>
#include <string>

namespace render
{
// A one-line progress bar redrawn in place on a terminal: "rendering [####....] 45%" and an
// optional note such as "3 of 10 files". Hidden bars print nothing.
class ProgressBar
{
public:
    ProgressBar (std::ostream& stream, bool visible) : out (stream), shown (visible) {}

    // Redraws when the percentage or the note changed.
    void update (double fraction, const std::string& note = {});

    // Wipes the line, e.g. before other output goes to the same terminal; the next update
    // draws the bar again.
    void clear();

private:
    static constexpr int width = 40;
    std::ostream& out;
    bool shown;
    int lastPercent = -1;
    std::string lastNote;
    size_t lastLength = 0;
};
} // namespace render
