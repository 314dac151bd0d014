#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// The engine benchmark's kind of programme for the LV2 benchmarks: a low tone per channel,
// a high tone and noise, stereo.
namespace lv2benchmark
{
inline std::vector<std::vector<float>> programme (int frames, double sampleRate)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> (static_cast<size_t> (frames)));
    std::minstd_rand random (84);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    const double twoPi = 2.0 * 3.14159265358979323846;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / sampleRate;
            channels[(size_t) ch][(size_t) i] = static_cast<float> (0.3 * std::sin (twoPi * (80.0 + 20.0 * ch) * t)
                                                                    + 0.1 * std::sin (twoPi * 3100.0 * t) + 0.05 * noise (random));
        }
    return channels;
}

inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}
} // namespace lv2benchmark
