#include "PersistenceTestSupport.h"

#include <optional>

using namespace persistencetest;

// What a host believes the parameters hold: the last value the plug-in reported for each,
// as the format wrappers learn them through the processor's listener. Like the VST3 wrapper,
// it can be told to hear nothing while the host restores a state.
namespace
{
class HostView : public juce::AudioProcessorListener
{
public:
    explicit HostView (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostView() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (deaf)
            return;

        reported[(size_t) index] = value;
        ++reports;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // The plug-in's present values that the host believes otherwise, by parameter ID.
    juce::StringArray disagreements() const
    {
        juce::StringArray ids;
        const auto& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            if (reported[(size_t) i] != parameters[i]->getValue())
                ids.add (presetParameterIds[i]);

        return ids;
    }

    std::optional<float> reportedPlainValue (const juce::String& id) const
    {
        const auto index = presetParameterIds.indexOf (id);
        const auto value = reported[(size_t) index];

        if (! value.has_value())
            return {};

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        return parameter->convertFrom0to1 (*value);
    }

    bool deaf = false;
    int reports = 0;

private:
    juce::AudioProcessor& processor;
    std::array<std::optional<float>, 11> reported {};
};

juce::MemoryBlock savedState (VeskSchematicPluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// "Tape Kiss" with the lamp drive turned up to 0.5 afterwards.
juce::MemoryBlock editedTapeKiss()
{
    VeskSchematicPluginAudioProcessor processor;
    processor.setCurrentProgram (7);
    setPlain (processor, "drive", 0.5f);
    return savedState (processor);
}

// A host reopening a session: it selects the saved program on the new instance, then hands
// back the saved state, hearing nothing while it restores.
void reopenAsAHostDoes (VeskSchematicPluginAudioProcessor& processor, HostView& host, const juce::MemoryBlock& state)
{
    processor.setCurrentProgram (7);
    host.deaf = true;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    host.deaf = false;
}

using HostViewTest = PersistenceTest;
} // namespace

TEST_F (HostViewTest, aHostThatSelectsTheProgramBeforeRestoringEndsUpWithTheSavedValues)
{
    const auto state = editedTapeKiss();

    // The host's first call after the restore may be a state read, a prepare, or (the VST3
    // controller taking the restored state) a read of the current program.
    enum class FirstCall { stateRead, prepare, programRead };

    for (const auto firstCall : { FirstCall::stateRead, FirstCall::prepare, FirstCall::programRead })
    {
        SCOPED_TRACE ((int) firstCall);
        VeskSchematicPluginAudioProcessor processor;
        HostView host (processor);
        reopenAsAHostDoes (processor, host, state);

        ASSERT_FLOAT_EQ (rawValue (processor, "drive"), 0.5f);
        EXPECT_NEAR (host.reportedPlainValue ("drive").value_or (-1.0f), 0.26f, 1.0e-6f) << "the program's value, before the restore";

        if (firstCall == FirstCall::stateRead)
            savedState (processor);
        else if (firstCall == FirstCall::prepare)
            processor.prepareToPlay (48000.0, 256);
        else
            EXPECT_EQ (processor.getCurrentProgram(), 7);

        EXPECT_TRUE (host.disagreements().isEmpty()) << host.disagreements().joinIntoString (", ").toStdString();
        EXPECT_FLOAT_EQ (*host.reportedPlainValue ("drive"), 0.5f);
        EXPECT_FLOAT_EQ (*host.reportedPlainValue ("mix"), 0.78f);
        EXPECT_EQ (processor.getCurrentProgram(), 7);

        // Said once: later reads and prepares report nothing.
        host.reports = 0;
        savedState (processor);
        processor.getCurrentProgram();
        processor.prepareToPlay (48000.0, 256);
        EXPECT_EQ (host.reports, 0);
    }
}

TEST_F (HostViewTest, aHostListeningDuringTheRestoreHearsEveryValue)
{
    const auto state = editedTapeKiss();
    VeskSchematicPluginAudioProcessor processor;
    HostView host (processor);

    processor.setStateInformation (state.getData(), (int) state.getSize());

    // Mix, output and power keep their defaults here, and are reported all the same: a
    // parameter never reported counts as a disagreement.
    EXPECT_TRUE (host.disagreements().isEmpty()) << host.disagreements().joinIntoString (", ").toStdString();
    EXPECT_FLOAT_EQ (*host.reportedPlainValue ("output"), -0.5f - 9.98f);
    EXPECT_FLOAT_EQ (*host.reportedPlainValue ("power"), 1.0f);
}

TEST_F (HostViewTest, everyProgramChangeReportsAllValuesEvenForTheCurrentProgram)
{
    VeskSchematicPluginAudioProcessor processor;
    HostView host (processor);

    for (const auto program : { 7, 7, 0 })
    {
        host.reports = 0;
        processor.setCurrentProgram (program);
        EXPECT_EQ (host.reports, 11) << "program " << program;
        EXPECT_TRUE (host.disagreements().isEmpty());
    }
}

TEST_F (HostViewTest, noInstanceReportsItsDefaultsWithTheFirstActivation)
{
    // Every host reads the values itself: VST3 and AU hosts ask, an LV2 host reads its ports'
    // defaults from the description.
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3,
                                juce::AudioProcessor::wrapperType_Standalone })
    {
        SCOPED_TRACE ((int) wrapper);
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        VeskSchematicPluginAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        HostView host (processor);

        processor.prepareToPlay (44100.0, 512);
        processor.prepareToPlay (44100.0, 512);

        EXPECT_EQ (host.reports, 0);
    }
}
