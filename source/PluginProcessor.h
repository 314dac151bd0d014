#pragma once

#include <JuceHeader.h>

#include "engine/DryWetBlend.h"
#include "persistence/EditorSize.h"
#include "persistence/FactoryPresets.h"
#include "engine/BlockParameters.h"
#include "engine/LevelMatch.h"
#include "engine/ParameterGuards.h"
#include "engine/Parameters.h"
#include "engine/RenderOversampling.h"
#include "persistence/UserPreset.h"
#include "schematic/ChannelModel.h"
#include "schematic/HalfBandOversampler.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ModulatableParameter;

// One instance of the plug-in in a host: the parameters, the signal path, the meter
// values, the presets and what persists. The editor reads and writes the public
// members directly.
class VeskSchematicPluginAudioProcessor : public juce::AudioProcessor
{
public:
    VeskSchematicPluginAudioProcessor();
    ~VeskSchematicPluginAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // Audio thread: no allocation, no lock, no system call.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Restores a state block and says whether it took it. A block the reader refuses (another
    // plug-in's, damaged, random bytes, empty) changes nothing and gives false, so that a format
    // able to say so can tell its host the load failed.
    bool restoreState (const void* data, int sizeInBytes);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The host's offline flag (VST3's offline processing, CLAP's render mode, LV2's
    // free-wheeling, the tools' renders). From any thread, the audio thread too. Offline, the
    // engine runs at the render factor when that is higher than the playback factor; the
    // switch, and the latency it may bring, happen here when no block is running (the host
    // hears of a new latency before its render starts), otherwise at the next block.
    void setNonRealtime (bool isNonRealtime) noexcept override;

    // "When rendering", kept in the state block. From the message thread; a render running
    // offline takes it at its next block.
    void setRenderOversampling (RenderOversampling setting) noexcept;
    RenderOversampling getRenderOversampling() const noexcept;

    // "Match level", kept in the state block. From any thread but the audio thread. On, the
    // block ends with the inverse of the processor's gain for 1 kHz at -18 dBFS at the present
    // settings, worked out on a thread of its own when they change (synchronously in
    // prepareToPlay) and ramped to over 50 ms; off, the output is untouched.
    void setMatchLevel (bool on);
    bool getMatchLevel() const noexcept;
    // The correction the block ramps to while on at the playback factor: 1 until one was
    // worked out.
    float getMatchCorrection() const noexcept { return matchAtPlayback.latest(); }
    // The correction worked out for the latest settings at an oversampling choice (0..4): the
    // playback factor's, and the render factor's when that is higher; nothing for any other.
    std::optional<float> getMatchCorrectionAt (int oversamplingChoice) const noexcept;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // User presets, on the message thread. Saving, storing and deleting fail with a message
    // for the user when the file could not be locked or written; the list keeps the change.
    juce::File getUserPresetsDirectory() const;
    juce::Result saveUserPresets() const;
    void loadUserPresets();
    void recallUserPreset (int index);
    // A preset from elsewhere (a host's preset browser), applied as a recall applies one.
    void applyUserPreset (const UserPreset& preset);
    juce::Result storeUserPreset (const juce::String& requestedName);
    juce::Result deleteUserPreset (int index);
    // Writes the changes the file refused earlier (another program held it too long, or it
    // could not be written), applied to the file as it is now. The next store or delete does
    // the same, and so does the instance as it closes, so a refused change is never dropped.
    juce::Result saveUnsavedUserPresetChanges();
    bool hasUnsavedUserPresetChanges() const { return ! unsavedUserPresetChanges.empty(); }

    // The remembered editor size.
    bool loadStoredEditorSize();
    juce::File getEditorSizeFile() const;

    // Tells the host every parameter's present value again, without changing any, outside
    // the audio thread.
    void announceParameterValues();

    // A format whose host keeps its own copy of the values and must be told to read them again
    // when they change by anything but the host's own events (a restore, a program or preset,
    // a value the plug-in corrected). Called from any thread, the audio thread too: it may not
    // allocate, lock or wait. The format connects one before the instance is used.
    class HostValuesLink
    {
    public:
        virtual ~HostValuesLink() = default;
        virtual void valuesChangedOutsideHost() noexcept = 0;
    };

    void connectHostValuesLink (std::unique_ptr<HostValuesLink> link);
    HostValuesLink* getHostValuesLink() const noexcept { return hostValuesLink.get(); }

    // What a format's wrapper needs to hear beyond the framework's own notifications, for a
    // format whose wrapper reports values in a way of its own (formats/vst3/). The format
    // connects one before the instance is used; without one the processor tells no one.
    class WrapperLink
    {
    public:
        virtual ~WrapperLink() = default;
        // A program's values were applied, on the thread that chose the program.
        virtual void programApplied() {}
        // A value a host sent was replaced by the one the plug-in uses (see NonFiniteValueGuard),
        // on the thread that sent it, the audio thread too: may not allocate, lock or wait.
        virtual void valueCorrected (int /*parameterIndex*/) noexcept {}
        // The audio thread, before each block reads the values: may not allocate, lock or wait.
        virtual void blockStarts() noexcept {}
        // A new latency, found where the processor may not wait (the audio thread, a switch
        // beside a running block): may not allocate, lock or wait. A link that answers true has
        // the host told soon after from the message thread, through reportLatencyNow; false
        // leaves the processor to tell it at once.
        virtual bool latencyChangedWhereNoWaitIsAllowed() noexcept { return false; }
    };

    void connectWrapperLink (std::unique_ptr<WrapperLink> link);

    // Tells the host the latency of the factor the engine runs at (or switches to at its next
    // block). Never on the audio thread.
    void reportLatencyNow() noexcept { reportLatency (true); }
    WrapperLink* getWrapperLink() const noexcept { return wrapperLink.get(); }

    juce::AudioProcessorValueTreeState apvts;

private:
    // Made after the tree, so that a value a host sends is checked before the tree reads it.
    parameterGuards::NonFiniteValueGuard nonFiniteValueGuard { getParameters() };
    BlockParameterReader blockParameters { apvts };

    // Switches the engine to a choice; true when it did (the caller reports the latency).
    bool updateOversamplingSelection (int choice);
    // The oversampling parameter as a choice 0..4 (rounded half to even).
    int oversamplingChoiceFromParameter() const;
    // The choice the engine runs at for a playback choice: the render factor offline.
    int engineChoiceFor (int playbackChoice) const noexcept;
    // The switch to the engine's choice now, when no block is running; else the next block's.
    void applyEngineChoiceUnlessBusy() noexcept;
    // The whole-sample latency of a prepared choice's oversampler.
    int latencyOf (int choice) const noexcept;
    // Tells the host the latency of the factor the engine runs at from its next block on.
    // From any thread; one that may not wait (the audio thread) leaves it to its next block
    // when another thread is reporting.
    void reportLatency (bool mayWait) noexcept;
    void reportLatencyIfLeftOver() noexcept;

    // The framework's oversampling filters and dry/wet blend, computed in vector lanes with
    // the same bits (see engine/OversamplerDesign.h and engine/DryWetBlend.h).
    std::array<schematic::HalfBandOversampler, 5> oversamplers;
    DryWetBlend dryWetMixer;
    std::array<schematic::ChannelModel, 2> channelModels;

public:
    std::atomic<float>* inputParam = nullptr;
    std::atomic<float>* driveParam = nullptr;
    std::atomic<float>* lowParam = nullptr;
    std::atomic<float>* presenceParam = nullptr;
    std::atomic<float>* airParam = nullptr;
    std::atomic<float>* optoParam = nullptr;
    std::atomic<float>* speedParam = nullptr;
    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* oversamplingParam = nullptr;
    std::atomic<float>* powerParam = nullptr;

    // The nine continuous parameters' objects, beside their raw values: the engine adds the
    // modulation a CLAP host sends them (engine/ModulatableParameter.h).
    const ModulatableParameter* inputModulation = nullptr;
    const ModulatableParameter* driveModulation = nullptr;
    const ModulatableParameter* lowModulation = nullptr;
    const ModulatableParameter* presenceModulation = nullptr;
    const ModulatableParameter* airModulation = nullptr;
    const ModulatableParameter* optoModulation = nullptr;
    const ModulatableParameter* speedModulation = nullptr;
    const ModulatableParameter* mixModulation = nullptr;
    const ModulatableParameter* outputModulation = nullptr;

    // Meter values: written once per block by the audio thread, read by the editor.
    std::atomic<float> inputLevelLeft { 0.0f };
    std::atomic<float> inputLevelRight { 0.0f };
    std::atomic<float> outputLevelLeft { 0.0f };
    std::atomic<float> outputLevelRight { 0.0f };
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> lampLevel { 0.0f };

    // Touched only off the audio thread.
    int currentProgram = 0;
    juce::String currentUserPresetName;
    std::vector<UserPreset> userPresets;
    int storedEditorWidth = editorSize::maximumWidth;
    int storedEditorHeight = editorSize::maximumHeight;

private:
    double currentSampleRate = 44100.0;
    int currentBlockSize = 0;
    // Written by the block that switches; read by a restore for a value that is not a number.
    std::atomic<int> currentOversamplingIndex { 2 };
    // Only one thread at a time reports the latency; the audio thread only ever tries.
    juce::SpinLock latencyReportLock;
    std::atomic<bool> latencyReportPending { false };
    std::atomic<int> renderOversampling { static_cast<int> (RenderOversampling::sameAsPlayback) };

    // Match level: the switch, the corrections last worked out, and the block's ramp to one.
    // Both factors the engine may run at without a new prepare have theirs ready, so that the
    // switch to a render (or back) starts at its own correction at once.
    std::atomic<bool> matchLevel { false };
    levelMatch::PublishedCorrection matchAtPlayback, matchAtRender;
    std::atomic<double> preparedSampleRate { 0.0 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> matchGain { 1.0f };
    // The settings the correction depends on, read from the parameters as they are now;
    // nothing when one is not a number.
    std::optional<levelMatch::Targets> levelMatchTargetsNow() const;
    // Works out and publishes the corrections for the targets, the engine's present factor
    // first; the worker's only while the settings stay. Never on the audio thread.
    void publishMatchCorrections (const levelMatch::Targets& targets, bool onlyWhileCurrent);
    // What the block ramps to at an oversampling choice: that choice's correction, or until
    // the worker has one the last published at the playback factor; 1 when off. Audio thread.
    float matchTargetAt (int choice) const noexcept;
    // At a switch of the oversampling choice, which starts the wet path from rest anyway: the
    // gain jumps to the correction ready for the new choice. Audio thread, or no block running.
    void takeMatchCorrectionAtSwitch (int choice) noexcept;
    // The block's gain ramp over its channels; raises the output peaks of channels 0 and 1.
    void applyMatchGain (float* const* channels, size_t numChannels, int numSamples, float peaks[2]) noexcept;
    class LevelMatchWorker;
    friend class LevelMatchWorker;
    // The mixer has been prepared or reset and has blended nothing since: the next block
    // starts it at that block's mix instead of ramping there.
    bool mixerAtRest = true;

    // Parts of a state restore: the restored factor's latency told to the host (the next
    // block makes the switch), and the resize of an open editor, done on the message thread.
    void applyRestoredOversampling();
    void resizeOpenEditor();

    // Stores and deletes apply their one change to the presets file as it is on disk at that
    // moment, holding the file's lock, so what other instances and programs saved meanwhile
    // is kept. A change returns whether it changed anything.
    using UserPresetChange = std::function<bool (std::vector<UserPreset>&)>;
    juce::Result changeUserPresets (UserPresetChange change);

    // Changes that could not be written yet, in order: the next change that gets the file
    // applies them again to the file as it is then.
    std::vector<UserPresetChange> unsavedUserPresetChanges;
    // Set when the host may hold parameter values other than the plug-in's: any host right
    // after a restore. The next prepare,
    // state read or program read announces the values and clears it.
    std::atomic<bool> parameterAnnouncementPending { false };
    void announcePendingParameterValues();

    std::unique_ptr<HostValuesLink> hostValuesLink;
    void tellHostValuesChanged() noexcept;

    std::unique_ptr<WrapperLink> wrapperLink;
    void tellWrapperProgramApplied();
    void tellWrapperValueCorrected (int parameterIndex) noexcept;
    void tellWrapperBlockStarts() noexcept;

    // A restore from a host thread resizes the editor later, on the message thread, only if
    // the instance still exists then.
    // Last, so that it stops before anything it reads goes.
    // Started the first time the switch goes on, from whichever thread turns it on.
    juce::CriticalSection levelMatchWorkerLock;
    std::unique_ptr<juce::Thread> levelMatchWorker; // a LevelMatchWorker

    JUCE_DECLARE_WEAK_REFERENCEABLE (VeskSchematicPluginAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeskSchematicPluginAudioProcessor)
};
