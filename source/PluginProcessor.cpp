#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "StandaloneVersion.h"
#include "engine/ModulatableParameter.h"

VeskSchematicPluginAudioProcessor::VeskSchematicPluginAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    std::atomic<float>** rawValues[] = { &inputParam, &driveParam, &lowParam, &presenceParam,
                                         &airParam, &optoParam, &speedParam, &mixParam,
                                         &outputParam, &oversamplingParam, &powerParam };
    static_assert (std::size (rawValues) == 11);

    for (int i = 0; i < presetParameterIds.size(); ++i)
        *rawValues[i] = apvts.getRawParameterValue (presetParameterIds[i]);

    // The layout makes every continuous parameter modulatable, in the same order.
    const ModulatableParameter** modulations[] = { &inputModulation, &driveModulation, &lowModulation,
                                                   &presenceModulation, &airModulation, &optoModulation,
                                                   &speedModulation, &mixModulation, &outputModulation };
    for (int i = 0; i < (int) std::size (modulations); ++i)
    {
        *modulations[i] = dynamic_cast<const ModulatableParameter*> (apvts.getParameter (presetParameterIds[i]));
        jassert (*modulations[i] != nullptr);
    }

    // The weak reference that a restore from a host thread hands to the message thread is
    // created here, once, rather than first on whichever thread restores.
    juce::WeakReference<VeskSchematicPluginAudioProcessor> { this };

    // A missing or malformed size file leaves 1536 x 800.
    loadStoredEditorSize();
    loadUserPresets();

    // An LV2 host learns parameter values only from the plug-in's messages; its description's
    // defaults are not enough for every host, so the values go out with the first activation.
    parameterAnnouncementPending = wrapperType == wrapperType_LV2;

    nonFiniteValueGuard.onCorrection ([this] { tellHostValuesChanged(); });
}

VeskSchematicPluginAudioProcessor::~VeskSchematicPluginAudioProcessor() = default;

const juce::String VeskSchematicPluginAudioProcessor::getName() const { return "Vesk Q84D"; }

bool VeskSchematicPluginAudioProcessor::acceptsMidi() const { return false; }
bool VeskSchematicPluginAudioProcessor::producesMidi() const { return false; }
bool VeskSchematicPluginAudioProcessor::isMidiEffect() const { return false; }

bool VeskSchematicPluginAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* VeskSchematicPluginAudioProcessor::createEditor()
{
    return new VeskSchematicPluginAudioProcessorEditor (*this);
}

bool VeskSchematicPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A missing or disabled bus is the empty set, which never matches mono or stereo.
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    answerStandaloneVersionRequest();
    return new VeskSchematicPluginAudioProcessor();
}
