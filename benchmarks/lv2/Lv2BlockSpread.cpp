// vesk-lv2-block-spread: the engine benchmark's blockTimeSpread through the LV2 entry, in a
// lilv host: each run call at 4x in blocks of 64 with the busy setting, one factor change to
// 2x and back through the control port in the middle, every run from a fresh instance. The
// fastest time of each block over the runs is that block's own cost (a shared machine
// stretches whichever block it likes in a single run); its worst against its median is what
// a host's deadline sees of the plug-in, the port reading and the factor switch included.
//
//   vesk-lv2-block-spread --bundle build/VeskQ84D_artefacts/Release/LV2/Vesk\ Q84D.lv2 [--runs 20]

#include "Lv2BenchmarkProgramme.h"
#include "lv2/LilvHost.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr const char* ourUri = "https://www.veskaudio.com/plugins/q84d";
constexpr double sampleRate = 48000.0;
constexpr int smallBlock = 64;
constexpr int blocksPerRun = 1500; // 2 s of audio
constexpr int switchBlock = blocksPerRun / 2;
} // namespace

int main (int argc, char** argv)
{
    std::string bundle;
    int runs = 20;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--bundle")
            bundle = value;
        else if (arg == "--runs")
            runs = std::max (1, std::stoi (value));
    }
    if (bundle.empty())
    {
        std::cerr << "usage: vesk-lv2-block-spread --bundle OUR.lv2 [--runs N]\n";
        return 2;
    }

    lilvhost::Bundle ours (bundle, ourUri);
    if (! ours.isLoaded())
    {
        std::cerr << ours.error() << "\n";
        return 1;
    }

    const auto input = lv2benchmark::programme (smallBlock * blocksPerRun, sampleRate);
    std::vector<float> left (smallBlock), right (smallBlock);
    float* outs[2] = { left.data(), right.data() };
    std::vector<double> fastest (blocksPerRun, std::numeric_limits<double>::infinity());
    std::vector<double> times (blocksPerRun);
    double worstSingleRunRatio = 0.0;

    // The engine benchmark's busy setting at 4x.
    const std::pair<const char*, float> busy[] = { { "oversampling", 2.0f }, { "drive", 0.45f }, { "low", 3.0f },
                                                   { "presence", -2.0f },    { "air", 4.0f },    { "opto", 0.6f },
                                                   { "speed", 0.5f },        { "mix", 0.8f } };

    for (int run = 0; run < runs; ++run)
    {
        lilvhost::Instance instance (ours, sampleRate, smallBlock);
        if (! instance.isReady())
        {
            std::cerr << instance.error() << "\n";
            return 1;
        }
        for (const auto& [id, value] : busy)
            instance.setParameter (id, value);

        for (int block = 0; block < blocksPerRun; ++block)
        {
            if (block == switchBlock)
                instance.setParameter ("oversampling", 1.0f);
            if (block == switchBlock + 1)
                instance.setParameter ("oversampling", 2.0f);
            const float* ins[2] = { input[0].data() + block * smallBlock, input[1].data() + block * smallBlock };
            const auto before = instance.timeInRun();
            instance.runBlock (ins, outs, smallBlock);
            const double microseconds = std::chrono::duration<double, std::micro> (instance.timeInRun() - before).count();
            times[(size_t) block] = microseconds;
            fastest[(size_t) block] = std::min (fastest[(size_t) block], microseconds);
        }
        const auto runWorst = *std::max_element (times.begin(), times.end());
        worstSingleRunRatio = std::max (worstSingleRunRatio, runWorst / lv2benchmark::median (times));
    }

    const auto median = lv2benchmark::median (fastest);
    const auto worst = *std::max_element (fastest.begin(), fastest.end());
    const auto worstAt = std::max_element (fastest.begin(), fastest.end()) - fastest.begin();
    std::cout << std::fixed << std::setprecision (2) << "LV2 entry, 4x stereo, busy, blocks of 64, one switch to 2x and back, "
              << runs << " runs\n"
              << "median_us " << median << "\nworst_us " << worst << " (block " << worstAt << ")\nworst_over_median "
              << worst / median << "\nswitch_over_median "
              << std::max (fastest[switchBlock], fastest[switchBlock + 1]) / median << "\none_run_worst_over_median "
              << worstSingleRunRatio << "\n";
    return 0;
}
