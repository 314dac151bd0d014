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
    const int active = currentOversamplingIndex.load();
    return oversamplingChoiceFrom (oversamplingParam->load(), active >= 0 ? active : defaultOversamplingIndex);
}

void VeskSchematicPluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = juce::jmax (1, samplesPerBlock);

    const int numChannels = juce::jmax (1, getTotalNumOutputChannels());

    // Choice c: c half-band stages at maximum quality with a whole-sample latency; 1x is a
    // pass-through, so the block path is the same at every factor. A design the lanes could
    // not run (none of these) would leave its choice a 1x pass-through without latency, and
    // the selection below runs the models, delays the dry path and tells the host just that.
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
    // Not on the audio thread: this one waits for its turn rather than leave it to a block.
    reportLatency (true);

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

bool VeskSchematicPluginAudioProcessor::updateOversamplingSelection (int choice)
{
    // Runs on the audio thread when the parameter moves: resets and re-prepares only,
    // everything it touches was allocated by prepareToPlay.
    choice = juce::jmin (choice, numOversamplingChoices - 1);

    if (choice == currentOversamplingIndex || currentBlockSize < 1 || choice < 0)
        return false;

    currentOversamplingIndex = choice;
    auto& oversampler = oversamplers[static_cast<size_t> (choice)];

    oversampler.reset();
    dryWetMixer.reset();
    mixerAtRest = true;

    // The dry path waits exactly as long as the wet one: the oversampler's own latency (0
    // for one that could not be prepared and passes the signal through).
    dryWetMixer.setWetLatency (latencyOf (choice));

    const double modelRate = currentSampleRate * static_cast<double> (oversampler.getFactor());
    for (auto& model : channelModels)
        model.prepare (modelRate);

    takeMatchCorrectionAtSwitch (choice);
    return true;
}

int VeskSchematicPluginAudioProcessor::latencyOf (int choice) const noexcept
{
    // The integer-latency option makes the filters' delay a whole number of samples; the
    // float sum can land a hair off it, so the dry path and the host get the rounded number.
    return juce::roundToInt (oversamplers[static_cast<size_t> (juce::jlimit (0, numOversamplingChoices - 1, choice))].getLatencyInSamples());
}

void VeskSchematicPluginAudioProcessor::reportLatency (bool mayWait) noexcept
{
    // The framework keeps the latency in a plain member and calls its listeners (the format
    // wrapper, and through it the host) from inside setLatencySamples, so only one thread at
    // a time may be in there. A thread that may wait takes its turn; the audio thread never
    // waits: it leaves the report to its next block.
    // A wrapper that would tell its host from a thread that may not wait by posting to the
    // message thread (allocating and writing to a pipe: the VST3's) has its link take the
    // report there instead.
    if (! mayWait && wrapperLink != nullptr && wrapperLink->latencyChangedWhereNoWaitIsAllowed())
        return;

    if (mayWait)
        latencyReportLock.enter();
    else if (! latencyReportLock.tryEnter())
    {
        latencyReportPending = true;
        return;
    }

    // The latency of the factor the parameter asks for now, which the next block runs at
    // when this one does not: whichever thread reports last, the host hears the newest.
    latencyReportPending = false;
    setLatencySamples (latencyOf (engineChoiceFor (oversamplingChoiceFromParameter())));
    latencyReportLock.exit();
}

void VeskSchematicPluginAudioProcessor::reportLatencyIfLeftOver() noexcept
{
    if (latencyReportPending.load() && currentBlockSize >= 1)
        reportLatency (false);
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
    bool switched = false;
    {
        const juce::ScopedTryLock noBlockRunning (getCallbackLock());

        if (noBlockRunning.isLocked() && currentBlockSize >= 1)
            switched = updateOversamplingSelection (engineChoiceFor (oversamplingChoiceFromParameter()));
    }

    // Outside the callback lock: a block never waits while the host hears of it.
    if (switched)
        reportLatency (false);
}

double VeskSchematicPluginAudioProcessor::getTailLengthSeconds() const { return 0.65; }
