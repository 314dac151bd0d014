#pragma once

#include <JuceHeader.h>

#include "engine/DryWetBlend.h"
#include "persistence/EditorSize.h"
#include "persistence/FactoryPresets.h"
#include "engine/BlockParameters.h"
#include "engine/ParameterGuards.h"
#include "engine/Parameters.h"
#include "persistence/UserPreset.h"
#include "schematic/ChannelModel.h"
#include "schematic/HalfBandOversampler.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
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

    juce::AudioProcessorValueTreeState apvts;

private:
    // Made after the tree, so that a value a host sends is checked before the tree reads it.
    parameterGuards::NonFiniteValueGuard nonFiniteValueGuard { getParameters() };
    BlockParameterReader blockParameters { apvts };

    // The block itself, with the callback lock held by the wrapper or by processBlock.
    void processBlockUnderCallbackLock (juce::AudioBuffer<float>&, juce::MidiBuffer&);

    void updateOversamplingSelection (int choice);
    // The oversampling parameter as a choice 0..4 (rounded half to even).
    int oversamplingChoiceFromParameter() const;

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
    int currentOversamplingIndex = 2;
    // The mixer has been prepared or reset and has blended nothing since: the next block
    // starts it at that block's mix instead of ramping there.
    bool mixerAtRest = true;

    // Parts of a state restore: the oversampling switch, kept from overlapping a block, and
    // the resize of an open editor, done on the message thread.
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

    // The values a program change told the host, kept until the next block, which reports
    // any parameter the host has set since then once more so the host's last word stands.
    std::array<std::atomic<float>, numParameters> programReportedValues {};
    std::atomic<bool> programReportPending { false };
    void noteProgramReport();
    void reportHostEditsAfterProgram();

    std::unique_ptr<HostValuesLink> hostValuesLink;
    void tellHostValuesChanged() noexcept;

    // A restore from a host thread resizes the editor later, on the message thread, only if
    // the instance still exists then.
    JUCE_DECLARE_WEAK_REFERENCEABLE (VeskSchematicPluginAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeskSchematicPluginAudioProcessor)
};
