// vesk-lv2-cpu-comparison: the CPU our LV2 bundle takes at 2x against Debian's Calf
// Saturator (calf-plugins; drive 4.5, pre and post filters on), in one lilv host, one
// instance each, alternating over several rounds on the same stereo programme. Only the
// plug-ins' run calls are timed, in this thread's processor time, so other work on a
// busy machine counts less than in wall time (though it still shares the caches).
//
//   vesk-lv2-cpu-comparison --bundle build/VeskQ84D_artefacts/Release/LV2/Vesk\ Q84D.lv2
//                           [--rounds 5] [--seconds 10] [--block 512] [--factor-choice 1]

#include "Lv2BenchmarkProgramme.h"
#include "lv2/LilvHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr const char* ourUri = "https://www.veskaudio.com/plugins/q84d";
constexpr const char* calfBundle = "/usr/lib/lv2/calf.lv2";
constexpr const char* calfSaturator = "http://calf.sourceforge.net/plugins/Saturator";
constexpr double sampleRate = 48000.0;

// One pass over the programme; the processor time of its run calls, in seconds.
double timeOnePass (lilvhost::Instance& instance, const std::vector<std::vector<float>>& input, int block)
{
    const int frames = static_cast<int> (input.front().size());
    std::vector<std::vector<float>> output (2, std::vector<float> ((size_t) block));
    float* outs[2] = { output[0].data(), output[1].data() };
    const auto before = instance.timeInRun();
    for (int start = 0; start < frames; start += block)
    {
        const float* ins[2] = { input[0].data() + start, input[1].data() + start };
        instance.runBlock (ins, outs, std::min (block, frames - start));
    }
    return std::chrono::duration<double> (instance.timeInRun() - before).count();
}

} // namespace

int main (int argc, char** argv)
{
    std::string bundle;
    int rounds = 5, seconds = 10, block = 512;
    float choice = 1.0f;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--bundle")
            bundle = value;
        else if (arg == "--rounds")
            rounds = std::stoi (value);
        else if (arg == "--seconds")
            seconds = std::stoi (value);
        else if (arg == "--block")
            block = std::stoi (value);
        else if (arg == "--factor-choice")
            choice = std::stof (value);
    }
    if (bundle.empty())
    {
        std::cerr << "usage: vesk-lv2-cpu-comparison --bundle OUR.lv2 [--rounds N] [--seconds S] [--block N] [--factor-choice 0..4]\n";
        return 2;
    }

    lilvhost::Bundle ours (bundle, ourUri), calf (calfBundle, calfSaturator);
    for (const auto* b : { &ours, &calf })
        if (! b->isLoaded())
        {
            std::cerr << b->error() << "\n";
            return 1;
        }

    lilvhost::Instance ourInstance (ours, sampleRate, block), calfInstance (calf, sampleRate, block);
    for (const auto* instance : { &ourInstance, &calfInstance })
        if (! instance->isReady())
        {
            std::cerr << instance->error() << "\n";
            return 1;
        }

    // Ours at the engine benchmark's busy setting; Calf's drive and both filter sections on.
    const std::pair<const char*, float> ourSettings[] = { { "oversampling", choice }, { "drive", 0.45f }, { "low", 3.0f },
                                                          { "presence", -2.0f },     { "air", 4.0f },    { "opto", 0.6f },
                                                          { "speed", 0.5f },         { "mix", 0.8f } };
    for (const auto& [id, value] : ourSettings)
        if (! ourInstance.setParameter (id, value))
            std::cerr << "no parameter " << id << "\n";
    for (const auto& [symbol, value] : { std::pair { "drive", 4.5f }, std::pair { "pre", 1.0f }, std::pair { "post", 1.0f } })
        if (! calfInstance.setControl (symbol, value))
            std::cerr << "no Calf control " << symbol << "\n";

    const auto input = lv2benchmark::programme (seconds * static_cast<int> (sampleRate), sampleRate);
    timeOnePass (ourInstance, input, block); // settings in, caches warm
    timeOnePass (calfInstance, input, block);

    std::vector<double> ourCpu, calfCpu, ratios;
    std::cout << std::fixed << std::setprecision (2);
    for (int round = 0; round < rounds; ++round)
    {
        // Alternating which goes first, so that neither always follows the other.
        double a, b;
        if (round % 2 == 0)
        {
            a = timeOnePass (ourInstance, input, block);
            b = timeOnePass (calfInstance, input, block);
        }
        else
        {
            b = timeOnePass (calfInstance, input, block);
            a = timeOnePass (ourInstance, input, block);
        }
        ourCpu.push_back (1000.0 * a / seconds);
        calfCpu.push_back (1000.0 * b / seconds);
        ratios.push_back (a / b);
        std::cout << "round " << round + 1 << ": ours " << ourCpu.back() << " ms, Calf " << calfCpu.back()
                  << " ms of CPU per second of audio, ratio " << ratios.back() << "\n";
    }
    std::cout << "median: ours " << lv2benchmark::median (ourCpu) << " ms, Calf " << lv2benchmark::median (calfCpu) << " ms, ratio " << lv2benchmark::median (ratios)
              << " (range " << *std::min_element (ratios.begin(), ratios.end()) << " to "
              << *std::max_element (ratios.begin(), ratios.end()) << ")\n";
    return 0;
}
