#pragma once

#include <JuceHeader.h>

#include "engine/ParameterGuards.h"

#include <atomic>
#include <memory>

// A continuous parameter that a CLAP host may modulate without touching its value: CLAP's
// non-destructive, per-parameter modulation, which only the CLAP wrapper delivers. The host's
// offset is in the parameter's own units (the CLAP build shows plain ranges) and is added to
// the automated value by the engine, once per block, limited to the range. The value the host
// stores, shows and saves stays the automated one. No other format sets an offset, and the
// engine then reads exactly the parameter's value.
// Like every parameter it keeps its value when a host sends one that is not a number.
class ModulatableParameter : public parameterGuards::KeepsFiniteValue<juce::AudioParameterFloat>
{
public:
    using KeepsFiniteValue::KeepsFiniteValue;

    // The host's latest offset replaces the previous one; 0 ends the modulation, a NaN or an
    // infinity leaves the previous one. Any thread.
    void setModulationOffset (double plainOffset) noexcept;
    float getModulationOffset() const noexcept { return modulationOffset.load (std::memory_order_relaxed); }

    // The value the engine works with: the automated value plus the offset, within the range.
    // Audio thread: one atomic load, no allocation.
    float modulate (float automatedValue) const noexcept;

private:
    std::atomic<float> modulationOffset { 0.0f };
};

// A new modulatable parameter. In a build with the CLAP format it is one that the CLAP wrapper
// recognises as accepting monophonic modulation; only ModulatableParameter.cpp sees the
// wrapper's extension classes, so every other file compiles the same in every build.
std::unique_ptr<ModulatableParameter> makeModulatableParameter (const juce::ParameterID& id,
                                                                const juce::String& name,
                                                                juce::NormalisableRange<float> range,
                                                                float defaultValue,
                                                                const juce::AudioParameterFloatAttributes& attributes);
