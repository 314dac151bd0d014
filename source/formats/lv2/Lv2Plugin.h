#pragma once

#include "PluginProcessor.h"
#include "formats/lv2/Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <memory>

// One instance of the plug-in in an LV2 host: the processor, driven through control ports.
//
// A parameter port's value is read once per block and applied only when it changed since the
// last block, through the same finiteness and range guard as every other value a host sends.
// So a program chosen in the editor stands until the host has the new values (the editor
// writes them to the ports), and a port the host never touches never overrides a state.
class Lv2PluginInstance
{
public:
    Lv2PluginInstance (double sampleRate, const LV2_Feature* const* features);
    ~Lv2PluginInstance();

    void connectPort (uint32_t port, void* data);
    void activate();
    void run (uint32_t numFrames);
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The editor is built on the processor itself: it reads the meters, the presets and the
    // editor size there. This is what the UI takes the instance-access feature for.
    VeskSchematicPluginAudioProcessor& getProcessor() { return *processor; }

private:
    void applyChangedParameterPorts();
    void applyParameterPort (ParameterIndex index, float portValue);
    void processInBlocks (uint32_t numFrames);
    void writeOutputPorts();

    // The framework's singletons (the message manager) for as long as an instance exists; no
    // thread of the framework's is started for it.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VeskSchematicPluginAudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};

    double sampleRate;
    int maxBlockLength = 0;

    std::array<const float*, 2> audioInputs {};
    std::array<float*, 2> audioOutputs {};
    std::array<const float*, numParameters> parameterPorts {};
    std::array<float, numParameters> lastPortValues {};
    const float* enabledPort = nullptr;
    const float* freeWheelingPort = nullptr;
    float* latencyPort = nullptr;
    std::array<float*, lv2ports::meters.size()> meterPorts {};

    juce::MidiBuffer noMidi;

    LV2_URID stateKey = 0, programKey = 0, atomString = 0, atomInt = 0;
    bool canKeepState = false;
};
