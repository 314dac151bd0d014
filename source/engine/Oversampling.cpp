#include "PluginProcessor.h"
#include "engine/OversamplerDesign.h"

// The five oversamplers, the choice between them, the dry path's delay and the latency
// and tail the host is told about.

namespace
{
constexpr int numOversamplingChoices = 5;
} // namespace

int VeskSchematicPluginAudioProcessor::oversamplingChoiceFromParameter() const
{
    return oversamplingChoiceFrom (oversamplingParam->load(),
                                   currentOversamplingIndex >= 0 ? currentOversamplingIndex : defaultOversamplingIndex);
}

void VeskSchematicPluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = juce::jmax (1, samplesPerBlock);

    const int numChannels = juce::jmax (1, getTotalNumOutputChannels());

    // Choice c: c half-band stages at maximum quality with a whole-sample latency; 1x is a
    // pass-through, so the block path is the same at every factor.
    for (int choice = 0; choice < numOversamplingChoices; ++choice)
    {
        const bool prepared = oversamplers[static_cast<size_t> (choice)].prepare (oversamplerDesign::halfBandAtMaximumQuality (choice),
                                                                                static_cast<size_t> (numChannels),
                                                                                static_cast<size_t> (currentBlockSize));
        jassertquiet (prepared);
    }

    dryWetMixer.prepare (sampleRate, numChannels, currentBlockSize);
    mixerAtRest = true;

    // Forces the selection below, whatever was active before.
    currentOversamplingIndex = -1;
    updateOversamplingSelection (engineChoiceFor (oversamplingChoiceFromParameter()));

    // Worked out here, before the first block, so that a render matches from its first sample
    // and the same way every time: for the render factor too, which the offline flag may
    // switch to without another prepare.
    preparedSampleRate = sampleRate;
    matchGain.reset (sampleRate, levelMatch::rampSeconds);
    if (matchLevel.load())
        if (const auto targets = levelMatchTargetsNow())
            publishMatchCorrections (*targets, false);
    matchGain.setCurrentAndTargetValue (matchTargetAt (currentOversamplingIndex));

    announcePendingParameterValues();
}

void VeskSchematicPluginAudioProcessor::releaseResources()
{
    // Objects and selection stay, so processing can resume without a new prepare.
    dryWetMixer.reset();
    mixerAtRest = true;

    for (auto& oversampler : oversamplers)
        oversampler.reset();

    for (auto& model : channelModels)
        model.reset();
}

void VeskSchematicPluginAudioProcessor::updateOversamplingSelection (int choice)
{
    // Runs on the audio thread when the parameter moves: resets and re-prepares only,
    // everything it touches was allocated by prepareToPlay.
    choice = juce::jmin (choice, numOversamplingChoices - 1);

    if (choice == currentOversamplingIndex || currentBlockSize < 1 || choice < 0)
        return;

    currentOversamplingIndex = choice;
    auto& oversampler = oversamplers[static_cast<size_t> (choice)];

    oversampler.reset();
    dryWetMixer.reset();
    mixerAtRest = true;

    // The integer-latency option makes the filters' delay a whole number of samples; the
    // float sum can land a hair off it, so the dry path and the host get the rounded
    // number and the dry delay is exact.
    const int latency = juce::roundToInt (oversampler.getLatencyInSamples());
    dryWetMixer.setWetLatency (latency);
    setLatencySamples (latency);

    const double modelRate = currentSampleRate * static_cast<double> (oversampler.getFactor());
    for (auto& model : channelModels)
        model.prepare (modelRate);

    takeMatchCorrectionAtSwitch (choice);
}

int VeskSchematicPluginAudioProcessor::engineChoiceFor (int playbackChoice) const noexcept
{
    return oversamplingChoiceFor (playbackChoice, getRenderOversampling(), isNonRealtime());
}

void VeskSchematicPluginAudioProcessor::setNonRealtime (bool offline) noexcept
{
    const bool changed = isNonRealtime() != offline;
    juce::AudioProcessor::setNonRealtime (offline);

    if (changed)
        applyEngineChoiceUnlessBusy();
}

void VeskSchematicPluginAudioProcessor::setRenderOversampling (RenderOversampling setting) noexcept
{
    renderOversampling = static_cast<int> (setting);

    if (isNonRealtime())
        applyEngineChoiceUnlessBusy();
}

RenderOversampling VeskSchematicPluginAudioProcessor::getRenderOversampling() const noexcept
{
    return static_cast<RenderOversampling> (renderOversampling.load());
}

void VeskSchematicPluginAudioProcessor::applyEngineChoiceUnlessBusy() noexcept
{
    // The hosts call the offline flag from their main thread (VST3's setup, CLAP's render
    // mode) or from the audio thread before a block (VST3 holding the callback lock, LV2 just
    // before it takes it). Switching here tells the host a new latency (1x and 2x against 8x
    // and 16x) before the first offline block. A try never waits: while a block runs on
    // another thread, that block's successor makes the same switch, allocation-free.
    const juce::ScopedTryLock noBlockRunning (getCallbackLock());

    if (noBlockRunning.isLocked() && currentBlockSize >= 1)
        updateOversamplingSelection (engineChoiceFor (oversamplingChoiceFromParameter()));
}

double VeskSchematicPluginAudioProcessor::getTailLengthSeconds() const { return 0.65; }
