#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The one scenario every format's probe run plays, so their figures compare: many blocks of a
// steady signal while the host automates every parameter across its range (the oversampling
// factor through all five choices, power off and on again), changes programs its own way, and
// another thread restores saved states in a loop. The editor stays closed.
namespace probe::scenario
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int blockLength = 256;
inline constexpr int channels = 2;
inline constexpr int defaultBlocks = 400;

// Every parameter is written every third block; a program change comes every 20 blocks,
// half-way between automation steps' program-free stretches.
inline constexpr int automationEvery = 3;
inline constexpr int programEvery = 20;

inline bool writesParametersAt (int block) { return block % automationEvery == 0; }
inline bool changesProgramAt (int block) { return block % programEvery == programEvery / 2; }

// The value parameter `index` (of the eleven, in the host's order) takes at block `block`,
// in its own plain range. The oversampling choice steps 0..4 and round again; power goes off
// one step in seven; the others walk eleven points across the range, each parameter offset.
inline double automatedValue (int index, int block, const std::string& id, double minimum, double maximum)
{
    const int step = block / automationEvery;
    if (id == "oversampling")
        return minimum + static_cast<double> (step % 5);
    if (id == "power")
        return step % 7 == 6 ? minimum : maximum;
    const double fraction = static_cast<double> ((step * 3 + index) % 11) / 10.0;
    return minimum + fraction * (maximum - minimum);
}

// A 220 Hz tone at -12 dBFS, the same on both channels, one block starting at a frame.
inline void fillBlock (std::vector<std::vector<float>>& block, long firstFrame)
{
    for (auto& channel : block)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = static_cast<float> (0.25 * std::sin (2.0 * M_PI * 220.0 * static_cast<double> (firstFrame + static_cast<long> (i)) / sampleRate));
}

// What the run did besides the blocks, printed before the probe's report.
struct Activity
{
    int blocks = 0, parameterWrites = 0, programChanges = 0, stateRestores = 0;

    void print() const
    {
        std::printf ("scenario blocks %d parameter-writes %d program-changes %d state-restores %d\n",
                     blocks, parameterWrites, programChanges, stateRestores);
    }
};

// A run's command line: "PLUGIN-OPTION PATH [--blocks N]". False (after printing the usage)
// when the path is missing or the count is not positive.
inline bool readCommandLine (int argc, char** argv, const char* pluginOption, const char* usage, std::string& path, int& blocks)
{
    blocks = defaultBlocks;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], pluginOption) == 0)
            path = argv[i + 1];
        else if (std::strcmp (argv[i], "--blocks") == 0)
            blocks = std::atoi (argv[i + 1]);
    }
    if (! path.empty() && blocks >= 1)
        return true;

    std::fprintf (stderr, "usage: %s\n", usage);
    return false;
}
} // namespace probe::scenario
