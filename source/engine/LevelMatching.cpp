#include "PluginProcessor.h"

#include "engine/ModulatableParameter.h"
#include "engine/SamplePasses.h"

#include <cmath>

// Match level: the correction is worked out away from the audio thread, from the parameters'
// values, whenever they change; the block only ramps to the last one published.

// Looks at the settings every 20 ms while the switch is on. Polling keeps the audio thread
// out of it: the block neither signals nor waits for anything.
class VeskSchematicPluginAudioProcessor::LevelMatchWorker : public juce::Thread
{
public:
    explicit LevelMatchWorker (VeskSchematicPluginAudioProcessor& p) : juce::Thread ("Vesk Q84D level match"), owner (p) {}
    ~LevelMatchWorker() override { stopThread (4000); }

    void run() override
    {
        std::optional<levelMatch::Settings> done;
        while (! threadShouldExit())
        {
            wait (20);
            if (! owner.matchLevel.load())
                continue;

            const auto settings = owner.levelMatchSettingsNow();
            if (! settings.has_value() || settings == done)
                continue;

            const float correction = levelMatch::correctionFor (*settings);
            done = settings;
            // Settings that moved on meanwhile are worked out on the next round instead.
            if (owner.levelMatchSettingsNow() == settings)
                owner.matchCorrection.store (correction);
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

std::optional<levelMatch::Settings> VeskSchematicPluginAudioProcessor::levelMatchSettingsNow() const
{
    levelMatch::Settings settings;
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
    // From the parameter alone: the engine's present choice belongs to the audio thread.
    const int playbackChoice = oversamplingChoiceFrom (oversamplingParam->load(), defaultOversamplingIndex);
    settings.factor = 1 << juce::jlimit (0, 4, engineChoiceFor (playbackChoice));
    settings.sampleRate = preparedSampleRate.load();

    for (const float value : { values.inputDb, values.drive, values.lowDb, values.presenceDb, values.airDb, values.opto,
                               values.outputDb, settings.speed, settings.mix })
        if (! std::isfinite (value))
            return std::nullopt;
    if (settings.sampleRate <= 0.0)
        return std::nullopt;
    return settings;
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
