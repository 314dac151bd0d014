#include "engine/LevelMatch.h"

#include "schematic/ChannelModel.h"

#include <JuceHeader.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace levelMatch
{
namespace
{
    // e^(i x) for the small steps of a tone (|x| < 1), from the power series.
    std::complex<double> unitPhasor (double x)
    {
        double c = 0.0, s = 0.0, term = 1.0;
        for (int k = 0; k < 24; ++k)
        {
            if (k % 2 == 0)
                c += (k % 4 == 0 ? term : -term);
            else
                s += (k % 4 == 1 ? term : -term);
            term *= x / (double) (k + 1);
        }
        return { c, s };
    }
} // namespace

bool Settings::operator== (const Settings& other) const noexcept
{
    const auto& a = values;
    const auto& b = other.values;
    return a.inputDb == b.inputDb && a.drive == b.drive && a.lowDb == b.lowDb && a.presenceDb == b.presenceDb
        && a.airDb == b.airDb && a.opto == b.opto && a.outputDb == b.outputDb && speed == other.speed && mix == other.mix
        && factor == other.factor && sampleRate == other.sampleRate;
}

double gainAtTone (const Settings& settings)
{
    // The lamp and the cell take a while to come to rest on the tone (the light's rise is
    // slow at full depth): the tone runs half a second, then window after window of a whole
    // number of cycles until two windows agree, or for at most four seconds.
    constexpr double settleSeconds = 0.5;
    constexpr double windowSeconds = 0.1;
    constexpr int mostWindows = 35;
    constexpr double agreement = 1.0e-4; // relative, about 0.001 dB

    const double rate = settings.sampleRate * std::max (1, settings.factor);
    const auto settle = static_cast<long> (std::lround (settleSeconds * rate));
    const auto window = static_cast<long> (std::lround (windowSeconds * rate));

    schematic::ChannelModel model;
    model.prepare (rate);
    model.setThermalSpeed (settings.speed);
    const auto controls = schematic::makeChannelControls (settings.values);

    // The tone is a phasor turned by plain multiplications, and its step a power series, so
    // that no library sine enters the result: the correction has the same bits everywhere.
    const double amplitude = 0.12589254117941673; // -18 dBFS
    const std::complex<double> turn = unitPhasor (2.0 * juce::MathConstants<double>::pi * toneFrequency / rate);
    std::complex<double> phasor { 1.0, 0.0 };
    const auto play = [&] (long numSamples)
    {
        std::complex<double> sum;
        for (long n = 0; n < numSamples; ++n)
        {
            const float y = model.processSample (static_cast<float> (amplitude * phasor.imag()), controls);
            sum += (double) y * std::conj (phasor);
            phasor *= turn;
        }
        // Output over input as a complex gain: 2/N x the correlation, over the tone's
        // amplitude and phase (the input is amplitude x sin, the -i/2 part of e^(i phase)).
        return sum * (2.0 / (double) numSamples) / (amplitude * std::complex<double> (0.0, -1.0));
    };

    play (settle);
    std::complex<double> wet = play (window);
    for (int i = 1; i < mostWindows; ++i)
    {
        const auto next = play (window);
        const bool atRest = std::abs (std::norm (next) - std::norm (wet)) <= 2.0 * agreement * std::norm (wet);
        wet = next;
        if (atRest)
            break;
    }

    // The mixer's linear rule; the dry path is delayed to line up with the linear-phase filters.
    const double mix = juce::jlimit (0.0, 1.0, (double) settings.mix);
    return std::sqrt (std::norm ((1.0 - mix) + mix * wet));
}

float correctionFor (const Settings& settings)
{
    const double gain = gainAtTone (settings);
    const double limit = 100.0; // 40 dB
    if (! std::isfinite (gain) || gain <= 0.0)
        return 1.0f;
    return static_cast<float> (juce::jlimit (1.0 / limit, limit, 1.0 / gain));
}

Settings Targets::atRender() const noexcept
{
    auto settings = atPlayback;
    settings.factor = 1 << renderChoice;
    return settings;
}

bool Targets::operator== (const Targets& other) const noexcept
{
    return atPlayback == other.atPlayback && playbackChoice == other.playbackChoice && renderChoice == other.renderChoice;
}

uint64_t PublishedCorrection::pack (uint32_t choice, float correction) noexcept
{
    uint32_t bits = 0;
    std::memcpy (&bits, &correction, sizeof bits);
    return (static_cast<uint64_t> (choice) << 32) | bits;
}

void PublishedCorrection::publish (int choice, float correction) noexcept
{
    word.store (pack (static_cast<uint32_t> (choice), correction));
}

void PublishedCorrection::withdraw() noexcept
{
    word.store (pack (noChoice, latest()));
}

std::optional<float> PublishedCorrection::at (int choice) const noexcept
{
    const auto value = word.load();
    if (choice < 0 || static_cast<uint32_t> (value >> 32) != static_cast<uint32_t> (choice))
        return std::nullopt;
    const auto bits = static_cast<uint32_t> (value);
    float correction = 0.0f;
    std::memcpy (&correction, &bits, sizeof correction);
    return correction;
}

float PublishedCorrection::latest() const noexcept
{
    const auto bits = static_cast<uint32_t> (word.load());
    float correction = 0.0f;
    std::memcpy (&correction, &bits, sizeof correction);
    return correction;
}
} // namespace levelMatch
