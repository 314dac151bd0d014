#include "EngineTestSupport.h"

#include <gtest/gtest.h>

// The power switch is on or off: whatever number between 0 and 1 a host sends, the switch then
// reads exactly 0 or 1 (on from 0.5, as the framework reads a switch), and a restored state
// that says "on" gives exactly 1. A validator sets every parameter to a random number and
// expects a state restore to bring each back within 0.1; a switch that kept 0.84 failed it.

using namespace enginetest;

namespace
{
juce::RangedAudioParameter& power (VeskSchematicPluginAudioProcessor& processor)
{
    return *processor.apvts.getParameter (parameterIds::power);
}

// How a host's number reaches the switch.
enum class Entry
{
    fromTheHost,  // the VST3 and CLAP wrappers: set, then tell the listeners
    notifyingHost // the editor, an LV2 control, the framework's own setter
};

void send (juce::RangedAudioParameter& parameter, Entry entry, float normalised)
{
    if (entry == Entry::fromTheHost)
    {
        parameter.setValue (normalised);
        parameter.sendValueChangedMessageToListeners (normalised);
    }
    else
    {
        parameter.setValueNotifyingHost (normalised);
    }
}

struct Sent
{
    float normalised;
    float position;
};

// The first two are what a validator sent in failing runs; 0.5 is the framework's threshold.
const Sent sentValues[] = {
    { 0.837592f, 1.0f }, { 0.56028f, 1.0f }, { 0.5f, 1.0f }, { 0.4999f, 0.0f }, { 0.0001f, 0.0f }, { 0.9999f, 1.0f },
};

struct LastHeard : juce::AudioProcessorParameter::Listener
{
    float value = -1.0f;
    void parameterValueChanged (int, float newValue) override { value = newValue; }
    void parameterGestureChanged (int, bool) override {}
};
} // namespace

TEST (SwitchPosition, aNumberBetweenTheEndsLeavesTheSwitchExactlyOnOrOff)
{
    for (const auto entry : { Entry::fromTheHost, Entry::notifyingHost })
        for (const auto& sent : sentValues)
            for (const float before : { 0.0f, 1.0f })
            {
                const auto name = ::testing::Message() << "sent " << sent.normalised << ", before " << before
                                                        << (entry == Entry::fromTheHost ? ", from the host" : ", notifying the host");
                auto processor = makePrepared (2);
                auto& parameter = power (*processor);
                setPlain (*processor, parameterIds::power, before);
                LastHeard listener;
                parameter.addListener (&listener);

                send (parameter, entry, sent.normalised);

                EXPECT_EQ (parameter.getValue(), sent.position) << name;
                EXPECT_EQ (processor->apvts.getRawParameterValue (parameterIds::power)->load(), sent.position) << name;
                EXPECT_EQ (listener.value, sent.position) << name << ": the last value announced";
                parameter.removeListener (&listener);
            }
}

TEST (SwitchPosition, aRestoredStateGivesTheSwitchExactlyTheSavedPosition)
{
    for (const float saved : { 1.0f, 0.0f })
        for (const auto& sent : sentValues)
        {
            const auto name = ::testing::Message() << "saved " << saved << ", then sent " << sent.normalised;
            auto processor = makePrepared (2);
            setPlain (*processor, parameterIds::power, saved);
            juce::MemoryBlock state;
            processor->getStateInformation (state);

            // Every parameter to a number of its own, as a validator does between save and restore.
            for (auto* parameter : processor->getParameters())
                send (*dynamic_cast<juce::RangedAudioParameter*> (parameter), Entry::fromTheHost, sent.normalised);

            processor->setStateInformation (state.getData(), (int) state.getSize());

            EXPECT_EQ (power (*processor).getValue(), saved) << name;
            EXPECT_EQ (processor->apvts.getRawParameterValue (parameterIds::power)->load(), saved) << name;
        }
}

TEST (SwitchPosition, aStateHoldingANumberBetweenTheEndsRestoresASwitchPosition)
{
    // A damaged or hand-edited session: the switch reads the number as the framework does.
    for (const auto& stored : sentValues)
    {
        auto processor = makePrepared (2);
        setPlain (*processor, parameterIds::power, 1.0f - stored.position);
        auto tree = processor->apvts.copyState();
        for (auto child : tree)
            if (child.getProperty ("id").toString() == parameterIds::power)
                child.setProperty ("value", stored.normalised, nullptr);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), state);

        processor->setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_EQ (power (*processor).getValue(), stored.position) << "stored " << stored.normalised;
    }
}
