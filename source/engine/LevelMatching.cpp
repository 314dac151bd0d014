#include "PluginProcessor.h"

#include "engine/ModulatableParameter.h"
#include "engine/SamplePasses.h"

#include <cmath>

// Match level: the corrections are worked out away from the audio thread, from the
// parameters' values, whenever they change; the block only ramps to the last one published
// for the factor it runs at.

// Looks at the settings every 20 ms while the switch is on. Polling keeps the audio thread
// out of it: the block neither signals nor waits for anything.
class VeskSchematicPluginAudioProcessor::LevelMatchWorker : public juce::Thread
{
public:
    explicit LevelMatchWorker (VeskSchematicPluginAudioProcessor& p) : juce::Thread ("Vesk Q84D level match"), owner (p) {}
    ~LevelMatchWorker() override { stopThread (4000); }

    void run() override
    {
        std::optional<levelMatch::Targets> done;
        while (! threadShouldExit())
        {
            wait (20);
            if (! owner.matchLevel.load())
                continue;

            const auto targets = owner.levelMatchTargetsNow();
            if (! targets.has_value() || targets == done)
                continue;

            owner.publishMatchCorrections (*targets, true);
            // Settings that moved on meanwhile are worked out on the next round instead.
            done = targets;
        }
    }

private:
    VeskSchematicPluginAudioProcessor& owner;
};

// The processor's destructor lives here, beside the worker it has to see whole to stop.
VeskSchematicPluginAudioProcessor::~VeskSchematicPluginAudioProcessor()
{
    levelMatchWorker.reset();

    // A preset change the file refused while the user worked still reaches it.
    if (hasUnsavedUserPresetChanges())
        saveUnsavedUserPresetChanges();
}

void VeskSchematicPluginAudioProcessor::setMatchLevel (bool on)
{
    matchLevel = on;
    if (! on)
        return;

    const juce::ScopedLock onlyOne (levelMatchWorkerLock);
    if (levelMatchWorker == nullptr)
    {
        levelMatchWorker = std::make_unique<LevelMatchWorker> (*this);
        levelMatchWorker->startThread();
    }
}

bool VeskSchematicPluginAudioProcessor::getMatchLevel() const noexcept
{
    return matchLevel.load();
}

std::optional<levelMatch::Targets> VeskSchematicPluginAudioProcessor::levelMatchTargetsNow() const
{
    levelMatch::Targets targets;
    auto& settings = targets.atPlayback;
    auto& values = settings.values;
    values.inputDb = inputModulation->modulate (inputParam->load());
    values.drive = driveModulation->modulate (driveParam->load());
    values.lowDb = lowModulation->modulate (lowParam->load());
    values.presenceDb = presenceModulation->modulate (presenceParam->load());
    values.airDb = airModulation->modulate (airParam->load());
    values.opto = optoModulation->modulate (optoParam->load());
    values.outputDb = outputModulation->modulate (outputParam->load());
    settings.speed = speedModulation->modulate (speedParam->load());
    settings.mix = mixModulation->modulate (mixParam->load());
    // From the parameter and the setting alone: the engine's present choice belongs to the
    // audio thread.
    targets.playbackChoice = juce::jlimit (0, 4, oversamplingChoiceFrom (oversamplingParam->load(), defaultOversamplingIndex));
    targets.renderChoice = juce::jlimit (targets.playbackChoice, 4,
                                         oversamplingChoiceFor (targets.playbackChoice, getRenderOversampling(), true));
    settings.factor = 1 << targets.playbackChoice;
    settings.sampleRate = preparedSampleRate.load();

    for (const float value : { values.inputDb, values.drive, values.lowDb, values.presenceDb, values.airDb, values.opto,
                               values.outputDb, settings.speed, settings.mix })
        if (! std::isfinite (value))
            return std::nullopt;
    if (settings.sampleRate <= 0.0)
        return std::nullopt;
    return targets;
}

void VeskSchematicPluginAudioProcessor::publishMatchCorrections (const levelMatch::Targets& targets, bool onlyWhileCurrent)
{
    const bool renderDiffers = targets.renderChoice != targets.playbackChoice;
    if (! renderDiffers)
        matchAtRender.withdraw();

    // The factor the engine runs at now first: offline, the render's.
    const bool renderFirst = renderDiffers && isNonRealtime();
    for (const bool atRender : { renderFirst, ! renderFirst })
    {
        if (atRender && ! renderDiffers)
            continue;

        const float correction = levelMatch::correctionFor (atRender ? targets.atRender() : targets.atPlayback);
        if (onlyWhileCurrent && levelMatchTargetsNow() != targets)
            return;

        if (atRender)
            matchAtRender.publish (targets.renderChoice, correction);
        else
            matchAtPlayback.publish (targets.playbackChoice, correction);
    }
}

std::optional<float> VeskSchematicPluginAudioProcessor::getMatchCorrectionAt (int oversamplingChoice) const noexcept
{
    if (const auto correction = matchAtPlayback.at (oversamplingChoice))
        return correction;
    return matchAtRender.at (oversamplingChoice);
}

float VeskSchematicPluginAudioProcessor::matchTargetAt (int choice) const noexcept
{
    if (! matchLevel.load())
        return 1.0f;
    return getMatchCorrectionAt (choice).value_or (matchAtPlayback.latest());
}

void VeskSchematicPluginAudioProcessor::takeMatchCorrectionAtSwitch (int choice) noexcept
{
    // Off, the gain is left alone: at rest at 1 it keeps the block bit for bit unmatched.
    if (! matchLevel.load())
        return;
    if (const auto correction = getMatchCorrectionAt (choice))
        matchGain.setCurrentAndTargetValue (*correction);
}

void VeskSchematicPluginAudioProcessor::applyMatchGain (float* const* channels, size_t numChannels, int numSamples,
                                                        float peaks[2]) noexcept
{
    if (matchGain.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float gain = matchGain.getNextValue();
            for (size_t channel = 0; channel < numChannels; ++channel)
                channels[channel][i] *= gain;
        }
    }
    else
    {
        const float gain = matchGain.getTargetValue();
        for (size_t channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::multiply (channels[channel], gain, numSamples);
    }

    for (size_t channel = 0; channel < std::min<size_t> (2, numChannels); ++channel)
        peaks[channel] = std::max (peaks[channel], samplePasses::boundedPeak (channels[channel], static_cast<size_t> (numSamples)));
}
