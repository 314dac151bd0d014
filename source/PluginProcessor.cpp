/*
 * Builds the processor instance with stereo main input and output buses and a parameter tree made
 * from the layout. The constructor then caches each parameter's raw atomic value and, for the nine
 * continuous ones, the parameter object carrying host modulation, so later reads need no id
 * lookup. It also loads the stored editor size and the user presets, and connects the non-finite
 * value guard so that corrected values reach the wrapper and the host. The remaining methods give
 * fixed answers or check bus layouts.
 */
#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "engine/ModulatableParameter.h"

VeskSchematicPluginAudioProcessor::VeskSchematicPluginAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // Each id comes from describe for the index, so these pointers follow the layout's own ids.
    const auto raw = [this] (ParameterIndex index) { return apvts.getRawParameterValue (describe (index).id); };
    inputParam = raw (ParameterIndex::input);
    driveParam = raw (ParameterIndex::drive);
    lowParam = raw (ParameterIndex::low);
    presenceParam = raw (ParameterIndex::presence);
    airParam = raw (ParameterIndex::air);
    optoParam = raw (ParameterIndex::opto);
    speedParam = raw (ParameterIndex::speed);
    mixParam = raw (ParameterIndex::mix);
    outputParam = raw (ParameterIndex::output);
    oversamplingParam = raw (ParameterIndex::oversampling);
    powerParam = raw (ParameterIndex::power);

    // The layout makes every continuous parameter modulatable.
    const auto modulation = [this] (ParameterIndex index)
    {
        // In a debug build the assert stops on a parameter that is not a ModulatableParameter; in
        // a release build the cast gives null and that null is stored.
        const auto* parameter = dynamic_cast<const ModulatableParameter*> (apvts.getParameter (describe (index).id));
        jassert (parameter != nullptr);
        return parameter;
    };
    inputModulation = modulation (ParameterIndex::input);
    driveModulation = modulation (ParameterIndex::drive);
    lowModulation = modulation (ParameterIndex::low);
    presenceModulation = modulation (ParameterIndex::presence);
    airModulation = modulation (ParameterIndex::air);
    optoModulation = modulation (ParameterIndex::opto);
    speedModulation = modulation (ParameterIndex::speed);
    mixModulation = modulation (ParameterIndex::mix);
    outputModulation = modulation (ParameterIndex::output);

    // The weak reference that a restore from a host thread hands to the message thread is
    // created here, once, rather than first on whichever thread restores.
    juce::WeakReference<VeskSchematicPluginAudioProcessor> { this };

    // A missing or malformed size file leaves 1536 x 800.
    loadStoredEditorSize();
    loadUserPresets();

    // A replaced value is reported to the wrapper by its index, then the host is told to read
    // every value again, because its copy now differs from the plug-in's.
    nonFiniteValueGuard.onCorrection ([this] (int parameterIndex)
    {
        tellWrapperValueCorrected (parameterIndex);
        tellHostValuesChanged();
    });
}

const juce::String VeskSchematicPluginAudioProcessor::getName() const { return "Vesk Q84D"; }

bool VeskSchematicPluginAudioProcessor::acceptsMidi() const { return false; }
bool VeskSchematicPluginAudioProcessor::producesMidi() const { return false; }
bool VeskSchematicPluginAudioProcessor::isMidiEffect() const { return false; }

bool VeskSchematicPluginAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* VeskSchematicPluginAudioProcessor::createEditor()
{
    // The editor keeps a reference to this processor, and the framework owns the returned editor.
    return new VeskSchematicPluginAudioProcessorEditor (*this);
}

bool VeskSchematicPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A missing or disabled bus is the empty set, which never matches mono or stereo.
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Mono in with mono out passes, and so does stereo with stereo; stereo in with mono out fails
    // on the equality test.
    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}
