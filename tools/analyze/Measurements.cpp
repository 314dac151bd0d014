#include "Measurements.h"

#include "LightProbe.h"

#include "PluginProcessor.h"
#include "ProcessorSetup.h"
#include "SignalAnalysis.h"

#include <cmath>

namespace analyze
{
namespace
{
    // Durations, chosen so that a sheet takes a few seconds at 4x and the optical cell has
    // time to follow each level change (its slowest rise is 120 ms, its slowest fall 860 ms).
    constexpr double responsePrerollSeconds = 0.5;
    constexpr double responseSettleSeconds = 0.05;
    constexpr double responseWindowSeconds = 0.04;
    constexpr double responseMinimumCycles = 3.0;
    constexpr int responsePoints = 31;

    constexpr double harmonicsSettleSeconds = 0.5;
    constexpr double harmonicsWindowSeconds = 0.5; // whole cycles of every harmonic of 1 kHz

    constexpr double transferFrequency = 1000.0;
    constexpr double transferLowestDb = -40.0, transferHighestDb = 6.0, transferStepDb = 2.0;
    constexpr double transferSettleSeconds = 0.25;
    constexpr double transferWindowSeconds = 0.05;

    constexpr double burstFrequency = 1000.0;
    constexpr double burstLevelDb = -6.0;
    constexpr double burstBeforeSeconds = 0.3, burstSeconds = 1.0, burstAfterSeconds = 3.0;
    constexpr double envelopeFrameSeconds = 0.005;

    constexpr double aliasFrequency = 15000.0;
    constexpr double aliasLevelDb = -6.0;
    constexpr double aliasSettleSeconds = 0.3;
    constexpr int aliasHarmonics = 64; // up to 960 kHz, beyond what 16x carries

    int samplesFor (double seconds) { return juce::roundToInt (seconds * analysisRate); }
    double amplitudeFor (double db) { return std::pow (10.0, db / 20.0); }

    // Sets a parameter from its text for the lifetime of the object, then puts back the old value.
    class ScopedParameterText
    {
    public:
        ScopedParameterText (juce::AudioProcessor& processor, const juce::String& id, const juce::String& text)
        {
            float value = 0.0f;
            result = render::readParameterText (processor, { id, text }, parameter, value);
            if (result.wasOk())
            {
                previous = parameter->getValue();
                parameter->setValueNotifyingHost (value);
            }
        }

        ~ScopedParameterText()
        {
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (previous);
        }

        juce::Result result { juce::Result::ok() };

    private:
        juce::AudioProcessorParameter* parameter = nullptr;
        float previous = 0.0f;
    };

    juce::Result run (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, render::RenderResult& output,
                      int blockSize = analysisBlockSize)
    {
        // Every measurement starts with the meters at rest, as in a new instance, so that one
        // measurement's last readings do not show at the start of the next.
        if (auto* plugin = dynamic_cast<VeskSchematicPluginAudioProcessor*> (&processor))
        {
            plugin->gainReductionDb.store (0.0f);
            plugin->lampLevel.store (0.0f);
        }
        return render::renderThrough (processor, input, analysisRate, blockSize, true, output, {}, false);
    }

    // The meter's reading after the last block that ends at or before `sample`.
    const render::MeterReading* readingAt (const std::vector<render::MeterReading>& meters, int sample)
    {
        const render::MeterReading* found = nullptr;
        for (const auto& reading : meters)
            if (reading.endSample <= sample)
                found = &reading;
        return found;
    }

    // The first time (in seconds, interpolated between samples) from `fromSample` on at which
    // the light crosses `level` in the given direction; NaN when it never does.
    double crossingSeconds (const std::vector<float>& light, int fromSample, float level, bool rising)
    {
        for (size_t i = (size_t) std::max (1, fromSample); i < light.size(); ++i)
        {
            const bool crossed = rising ? light[i] >= level : light[i] <= level;
            if (! crossed)
                continue;
            const float previous = light[i - 1];
            const double t = previous == light[i] ? 1.0 : (level - previous) / (double) (light[i] - previous);
            return ((double) (i - 1) + juce::jlimit (0.0, 1.0, t)) / analysisRate;
        }
        return std::numeric_limits<double>::quiet_NaN();
    }
} // namespace

double binFrequency (int bin)
{
    return bin * analysisRate / (1 << spectrumOrder);
}

juce::Result measureResponse (juce::AudioProcessor& processor, double inputDb, ResponseCurve& curve)
{
    curve = {};
    curve.inputDb = inputDb;
    const double amplitude = amplitudeFor (inputDb);

    struct Step
    {
        double frequency;
        int windowStart, windowLength;
    };
    std::vector<Step> steps;
    int length = samplesFor (responsePrerollSeconds);
    for (int i = 0; i < responsePoints; ++i)
    {
        // 20 Hz to 20 kHz in equal ratios (a third of an octave apart).
        const double frequency = 20.0 * std::pow (1000.0, i / (double) (responsePoints - 1));
        const int window = samplesFor (std::max (responseWindowSeconds, responseMinimumCycles / frequency));
        length += samplesFor (responseSettleSeconds);
        steps.push_back ({ frequency, length, window });
        length += window;
    }

    // One continuous-phase stepped sine, starting with the first step's tone so that the
    // optical cell settles on this level before the first reading.
    juce::AudioBuffer<float> input (1, length);
    auto* samples = input.getWritePointer (0);
    double phase = 0.0;
    int written = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const int end = steps[i].windowStart + steps[i].windowLength;
        writeSine (samples + written, end - written, steps[i].frequency, analysisRate, amplitude, phase);
        written = end;
    }

    render::RenderResult output;
    if (auto result = run (processor, input, output); result.failed())
        return result;

    for (const auto& step : steps)
    {
        const auto fit = fitTone (output.audio.getReadPointer (0, step.windowStart), step.windowLength, step.frequency, analysisRate);
        curve.frequencies.push_back (step.frequency);
        curve.gainsDb.push_back (amplitudeToDb (fit.amplitude) - inputDb);
    }
    return juce::Result::ok();
}

juce::Result measureHarmonics (juce::AudioProcessor& processor, double inputDb, Harmonics& harmonics)
{
    harmonics = {};
    harmonics.inputDb = inputDb;
    const int settle = samplesFor (harmonicsSettleSeconds);
    const int window = samplesFor (harmonicsWindowSeconds);

    juce::AudioBuffer<float> input (1, settle + window);
    double phase = 0.0;
    writeSine (input.getWritePointer (0), input.getNumSamples(), harmonics.frequency, analysisRate, amplitudeFor (inputDb), phase);

    render::RenderResult output;
    if (auto result = run (processor, input, output); result.failed())
        return result;

    const auto* measured = output.audio.getReadPointer (0, settle);
    double harmonicPower = 0.0;
    for (size_t k = 0; k < harmonics.levelsDb.size(); ++k)
    {
        const auto fit = fitTone (measured, window, harmonics.frequency * (double) (k + 1), analysisRate);
        harmonics.levelsDb[k] = amplitudeToDb (fit.amplitude);
        if (k > 0)
            harmonicPower += fit.amplitude * fit.amplitude;
    }

    const auto fundamental = fitTone (measured, window, harmonics.frequency, analysisRate);
    if (fundamental.amplitude > 0.0)
    {
        harmonics.thdPercent = 100.0 * std::sqrt (harmonicPower) / fundamental.amplitude;
        // The residual is an RMS value; the fundamental's RMS is its amplitude over √2.
        harmonics.thdPlusNoisePercent = 100.0 * fundamental.residualRms / (fundamental.amplitude / std::sqrt (2.0));
    }

    harmonics.spectrumDb = amplitudeSpectrumDb (output.audio.getReadPointer (0, settle + window - (1 << spectrumOrder)), spectrumOrder);
    return juce::Result::ok();
}

juce::Result measureTransfer (juce::AudioProcessor& processor, std::vector<TransferPoint>& points)
{
    points.clear();
    const int settle = samplesFor (transferSettleSeconds);
    const int window = samplesFor (transferWindowSeconds);
    const int steps = juce::roundToInt ((transferHighestDb - transferLowestDb) / transferStepDb) + 1;

    // A rising staircase of levels, phase-continuous.
    juce::AudioBuffer<float> input (1, steps * (settle + window));
    double phase = 0.0;
    for (int i = 0; i < steps; ++i)
        writeSine (input.getWritePointer (0, i * (settle + window)), settle + window, transferFrequency, analysisRate,
                   amplitudeFor (transferLowestDb + i * transferStepDb), phase);

    render::RenderResult output;
    if (auto result = run (processor, input, output); result.failed())
        return result;

    for (int i = 0; i < steps; ++i)
    {
        const int start = i * (settle + window) + settle;
        const auto fit = fitTone (output.audio.getReadPointer (0, start), window, transferFrequency, analysisRate);
        const auto* reading = readingAt (output.meterReadings, start + window);
        points.push_back ({ transferLowestDb + i * transferStepDb, amplitudeToDb (fit.amplitude),
                            reading != nullptr ? (double) reading->gainReductionDb : 0.0 });
    }
    return juce::Result::ok();
}

juce::Result measureBurst (juce::AudioProcessor& processor, float speed, BurstTrace& trace, int blockSize)
{
    trace = {};
    trace.speed = speed;
    ScopedParameterText speedSetting (processor, "speed", juce::String (speed * 100.0f, 1) + "%");
    if (speedSetting.result.failed())
        return speedSetting.result;

    const int before = samplesFor (burstBeforeSeconds);
    const int burst = samplesFor (burstSeconds);
    const int after = samplesFor (burstAfterSeconds);
    trace.burstStartSeconds = before / analysisRate;
    trace.burstEndSeconds = (before + burst) / analysisRate;

    juce::AudioBuffer<float> input (1, before + burst + after);
    input.clear();
    double phase = 0.0;
    writeSine (input.getWritePointer (0, before), burst, burstFrequency, analysisRate, amplitudeFor (burstLevelDb), phase);

    render::RenderResult output;
    if (auto result = run (processor, input, output, blockSize); result.failed())
        return result;
    if (auto result = traceLight (processor, input, analysisRate, trace.light); result.failed())
        return result;

    const int frame = samplesFor (envelopeFrameSeconds);
    trace.frameSeconds = frame / analysisRate;
    for (int start = 0; start + frame <= output.audio.getNumSamples(); start += frame)
    {
        // RMS times √2: a sine reads its peak level.
        const auto rms = output.audio.getRMSLevel (0, start, frame);
        trace.envelopeDb.push_back (static_cast<float> (amplitudeToDb (rms * std::sqrt (2.0), -120.0)));
    }
    trace.meters = output.meterReadings;

    // Time constants of the light on the cell: the rise to 63% of its level at the burst's
    // end, and the fall from half that level by a further factor e.
    const int end = before + burst;
    if (end - 1 < (int) trace.light.size() && trace.light[(size_t) (end - 1)] > 1.0e-4f)
    {
        const float top = trace.light[(size_t) (end - 1)];
        const double rise = crossingSeconds (trace.light, before, top * (1.0f - std::exp (-1.0f)), true);
        trace.riseMs = 1000.0 * (rise - trace.burstStartSeconds);
        const double half = crossingSeconds (trace.light, end, top * 0.5f, false);
        const double further = crossingSeconds (trace.light, end, top * 0.5f * std::exp (-1.0f), false);
        trace.decayMs = 1000.0 * (further - half);
    }
    return juce::Result::ok();
}

juce::Result measureAliasing (juce::AudioProcessor& processor, int factorIndex, AliasSpectrum& spectrum)
{
    spectrum = {};
    spectrum.factor = 1 << factorIndex;
    ScopedParameterText factor (processor, "oversampling", juce::String (spectrum.factor) + "x");
    // Each spectrum is its own factor's, whatever the render factor: it is put back after.
    auto* plugin = dynamic_cast<VeskSchematicPluginAudioProcessor*> (&processor);
    const auto renderSetting = plugin != nullptr ? plugin->getRenderOversampling() : RenderOversampling::sameAsPlayback;
    if (plugin != nullptr)
        plugin->setRenderOversampling (RenderOversampling::sameAsPlayback);
    const juce::ScopeGuard putBack { [plugin, renderSetting]
                                     {
                                         if (plugin != nullptr)
                                             plugin->setRenderOversampling (renderSetting);
                                     } };
    if (factor.result.failed())
        return factor.result;

    const int settle = samplesFor (aliasSettleSeconds);
    const int size = 1 << spectrumOrder;
    juce::AudioBuffer<float> input (1, settle + size);
    double phase = 0.0;
    writeSine (input.getWritePointer (0), input.getNumSamples(), aliasFrequency, analysisRate, amplitudeFor (aliasLevelDb), phase);

    render::RenderResult output;
    if (auto result = run (processor, input, output); result.failed())
        return result;

    spectrum.spectrumDb = amplitudeSpectrumDb (output.audio.getReadPointer (0, settle), spectrumOrder);
    // 15 kHz lies exactly on a bin of a 16384-point spectrum at 48 kHz.
    const int fundamentalBin = juce::roundToInt (aliasFrequency * size / analysisRate);
    spectrum.fundamentalDb = spectrum.spectrumDb[(size_t) fundamentalBin];

    // Harmonic k of 15 kHz folds to |k × 15 kHz - n × 48 kHz|: always a multiple of 3 kHz, so
    // the products below 15 kHz sit on 3, 6, 9 and 12 kHz, each exactly on a bin. Reading
    // only those keeps the noise floor and the settling of the coupling filters out.
    int strongest = -1;
    for (int harmonic = 2; harmonic <= aliasHarmonics; ++harmonic)
    {
        const double folded = std::abs (std::remainder (harmonic * aliasFrequency, analysisRate));
        if (folded <= 0.0 || folded >= aliasFrequency)
            continue;
        const int bin = juce::roundToInt (folded * size / analysisRate);
        if (strongest < 0 || spectrum.spectrumDb[(size_t) bin] > spectrum.spectrumDb[(size_t) strongest])
            strongest = bin;
    }
    spectrum.strongestAliasHz = binFrequency (strongest);
    spectrum.strongestAliasDb = spectrum.spectrumDb[(size_t) strongest] - spectrum.fundamentalDb;
    return juce::Result::ok();
}

juce::Result measureAll (juce::AudioProcessor& processor, Measurements& measurements, const StageReport& report)
{
    const auto stage = [&report] (const juce::String& name)
    {
        if (report)
            report (name);
    };
    measurements = {};

    stage ("frequency response");
    for (const auto level : responseLevelsDb)
    {
        ResponseCurve curve;
        if (auto result = measureResponse (processor, level, curve); result.failed())
            return result;
        measurements.response.push_back (std::move (curve));
    }

    stage ("harmonics");
    if (auto result = measureHarmonics (processor, -12.0, measurements.harmonics); result.failed())
        return result;

    stage ("transfer");
    if (auto result = measureTransfer (processor, measurements.transfer); result.failed())
        return result;

    stage ("tone bursts");
    float settingSpeed = 0.0f;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter); withId != nullptr && withId->paramID == "speed")
            settingSpeed = withId->convertFrom0to1 (withId->getValue());
    for (const float speed : { settingSpeed, 0.0f, 1.0f })
    {
        BurstTrace trace;
        if (auto result = measureBurst (processor, speed, trace); result.failed())
            return result;
        measurements.bursts.push_back (std::move (trace));
    }

    stage ("aliasing");
    for (int factorIndex = 0; factorIndex < 5; ++factorIndex)
    {
        AliasSpectrum spectrum;
        if (auto result = measureAliasing (processor, factorIndex, spectrum); result.failed())
            return result;
        measurements.aliasing.push_back (std::move (spectrum));
    }
    return juce::Result::ok();
}
} // namespace analyze
