#pragma once

#include "OfflineRender.h"

#include <JuceHeader.h>

#include <array>
#include <functional>
#include <vector>

// The measurements behind a sheet, each run through the real processor block by block as
// a host runs it, mono at 48 kHz, with the latency removed.
namespace analyze
{
constexpr double analysisRate = 48000.0;
constexpr int analysisBlockSize = 256;
constexpr int spectrumOrder = 14; // 16384-point spectra: 2.93 Hz per bin at 48 kHz

struct ResponseCurve
{
    double inputDb = 0.0;
    std::vector<double> frequencies; // Hz
    std::vector<double> gainsDb;     // output over input at each frequency
};

struct Harmonics
{
    double frequency = 1000.0;
    double inputDb = -12.0;
    std::array<double, 10> levelsDb {}; // the fundamental and its harmonics 2 to 10, dBFS
    double thdPercent = 0.0;            // harmonics 2 to 10 over the fundamental
    double thdPlusNoisePercent = 0.0;   // everything but the fundamental and DC over the fundamental
    std::vector<float> spectrumDb;      // dBFS per bin
};

struct TransferPoint
{
    double inputDb = 0.0;
    double outputDb = 0.0;        // level of the 1 kHz component
    double gainReductionDb = 0.0; // the meter's reading at the end of the step
};

struct BurstTrace
{
    float speed = 0.0f;
    double burstStartSeconds = 0.0, burstEndSeconds = 0.0;
    double frameSeconds = 0.0;
    std::vector<float> envelopeDb;                // output peak-equivalent level per frame
    std::vector<float> light;                     // the LDR's light per sample
    std::vector<render::MeterReading> meters;     // lamp meter and gain reduction per block
    double riseMs = std::numeric_limits<double>::quiet_NaN();  // light to 63% of its level at the burst's end
    double decayMs = std::numeric_limits<double>::quiet_NaN(); // time constant of the light's fall after it
};

struct AliasSpectrum
{
    int factor = 1;
    std::vector<float> spectrumDb; // dBFS per bin
    double fundamentalDb = 0.0;
    double strongestAliasDb = 0.0; // relative to the 15 kHz output
    double strongestAliasHz = 0.0;
};

struct Measurements
{
    std::vector<ResponseCurve> response;
    Harmonics harmonics;
    std::vector<TransferPoint> transfer;
    std::vector<BurstTrace> bursts; // the setting's speed, 0 and 100%
    std::vector<AliasSpectrum> aliasing;
};

using StageReport = std::function<void (const juce::String& stage)>;

// Each leaves the processor's parameters as it found them.
juce::Result measureResponse (juce::AudioProcessor& processor, double inputDb, ResponseCurve& curve);
juce::Result measureHarmonics (juce::AudioProcessor& processor, double inputDb, Harmonics& harmonics);
juce::Result measureTransfer (juce::AudioProcessor& processor, std::vector<TransferPoint>& points);
// The block size changes the meters only, never the light and the times read from it.
juce::Result measureBurst (juce::AudioProcessor& processor, float speed, BurstTrace& trace, int blockSize = analysisBlockSize);
juce::Result measureAliasing (juce::AudioProcessor& processor, int factorIndex, AliasSpectrum& spectrum);

// Levels of the response curves, in dBFS.
inline const std::array<double, 3> responseLevelsDb { -30.0, -18.0, -6.0 };

juce::Result measureAll (juce::AudioProcessor& processor, Measurements& measurements, const StageReport& report = {});

double binFrequency (int bin);
} // namespace analyze
