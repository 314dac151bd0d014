#include "PluginProcessor.h"

// The host's programs are the factory presets.

int VeskSchematicPluginAudioProcessor::getNumPrograms() { return numFactoryPresets; }

int VeskSchematicPluginAudioProcessor::getCurrentProgram()
{
    // A VST3 controller reads the program when the host hands it the restored state, which
    // may be the host's only call between the restore and the first block.
    announcePendingParameterValues();
    return currentProgram;
}

const juce::String VeskSchematicPluginAudioProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, numFactoryPresets))
        return {};

    return factoryPresets[(size_t) index].name;
}

void VeskSchematicPluginAudioProcessor::changeProgramName (int, const juce::String&)
{
    // Factory preset names are fixed.
}

void VeskSchematicPluginAudioProcessor::setCurrentProgram (int index)
{
    currentProgram = juce::jlimit (0, numFactoryPresets - 1, index);
    currentUserPresetName.clear();

    // In the host's order, one gesture per parameter. Every factory program has power on.
    const auto& preset = factoryPresets[(size_t) currentProgram];
    for (const auto& row : parameterTable)
        setParameterFromPlainValue (apvts, row.id, row.index == ParameterIndex::power ? 1.0f : factoryPresetValue (preset, row.index));

    tellWrapperProgramApplied();
    tellHostValuesChanged();
}
