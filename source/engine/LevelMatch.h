#pragma once

#include "schematic/ChannelControls.h"

#include <atomic>
#include <cstdint>
#include <optional>

// "Match level": after the mix, the inverse of the processor's own gain for a 1 kHz tone at
// -18 dBFS at the present settings, so that power on and off and every program play equally
// loud at a normal level. A function of the settings, never of the signal: no pumping, and a
// render is the same on every machine. A setting of the instance, not a parameter.
namespace levelMatch
{
inline constexpr double toneFrequency = 1000.0;
inline constexpr double toneLevelDb = -18.0; // 0.12589254117941673 of full scale
inline constexpr double rampSeconds = 0.05;
// Beyond this the circuit is all but silent at the tone; the match stops there rather than
// raise the noise by another 40 dB.
inline constexpr double largestCorrectionDb = 40.0;

// Everything the gain depends on.
struct Settings
{
    schematic::ControlValues values;
    float speed = 0.0f;
    float mix = 1.0f;
    int factor = 4;           // oversampling factor the circuit runs at
    double sampleRate = 48000.0;

    bool operator== (const Settings& other) const noexcept;
    bool operator!= (const Settings& other) const noexcept { return ! (*this == other); }
};

// The processor's gain for the tone, output over input, through a circuit model of its own
// run at the oversampled rate (the half-band filters are flat to well under 0.01 dB at 1 kHz)
// and blended with the dry path as the mixer does. Allocates and takes tens of milliseconds:
// never on the audio thread.
double gainAtTone (const Settings& settings);

// The gain that cancels it, limited to +-largestCorrectionDb.
float correctionFor (const Settings& settings);

// The settings at the playback factor, and the oversampling choice (0..4) a render runs at:
// the two factors the engine may switch between without a new prepare.
struct Targets
{
    Settings atPlayback;
    int playbackChoice = 2;
    int renderChoice = 2; // never below playbackChoice

    Settings atRender() const noexcept;
    bool operator== (const Targets& other) const noexcept;
    bool operator!= (const Targets& other) const noexcept { return ! (*this == other); }
};

// A correction with the oversampling choice it was worked out for, in one lock-free word, so
// that the audio thread never reads one half of a store with the other half of the next.
class PublishedCorrection
{
public:
    void publish (int choice, float correction) noexcept;
    // No choice any more; the correction stays, as the one last worked out.
    void withdraw() noexcept;
    // The correction when it was worked out for this choice. Audio thread too.
    std::optional<float> at (int choice) const noexcept;
    // The last correction published, whatever its choice: 1 before the first.
    float latest() const noexcept;

private:
    static constexpr uint32_t noChoice = 0xffffffffu;
    static uint64_t pack (uint32_t choice, float correction) noexcept;
    std::atomic<uint64_t> word { pack (noChoice, 1.0f) };
    static_assert (std::atomic<uint64_t>::is_always_lock_free);
};
} // namespace levelMatch
