/*
 * Keeps the host's parameter ports and the processor's parameters in step on the editor's side. It
 * listens to every parameter, writes each change made on the message thread to the matching port
 * through write, and passes gestures on through touch. portEvent carries host values the other way
 * and sets applyingHostValue meanwhile, so the listener call it causes is not written back.
 * Listeners are added in the constructor and removed in the destructor, so this object must go
 * before the processor's parameters.
 */
#include "formats/lv2/Lv2EditorPorts.h"
#include "formats/lv2/Lv2PortValues.h"

#include <cmath>

namespace
{
// Looks the parameter up by positionOf (index). A parameter that is not ranged gives nullptr.
juce::RangedAudioParameter* rangedParameter (VeskSchematicPluginAudioProcessor& processor, ParameterIndex index)
{
    return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) positionOf (index)]);
}
} // namespace

Lv2EditorPorts::Lv2EditorPorts (VeskSchematicPluginAudioProcessor& processorToFollow, WritePort writeFunction, TouchPort touchFunction)
    : processor (processorToFollow), write (std::move (writeFunction)), touch (std::move (touchFunction))
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

Lv2EditorPorts::~Lv2EditorPorts()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void Lv2EditorPorts::portEvent (uint32_t port, float portValue)
{
    // Ignores ports outside the parameter range, and also NaN and infinities.
    if (port < lv2ports::firstParameter || port >= lv2ports::firstParameter + numParameters || ! std::isfinite (portValue))
        return;

    const auto index = static_cast<ParameterIndex> (port - lv2ports::firstParameter);
    auto* parameter = rangedParameter (processor, index);
    if (parameter == nullptr)
        return;

    const auto normalised = normalisedValueFromPort (*parameter, index, portValue);
    // An unchanged value sends nothing, so the host hears no echo.
    if (normalised == parameter->getValue())
        return;

    const juce::ScopedValueSetter<bool> fromHost (applyingHostValue, true);
    parameter->setValueNotifyingHost (normalised);
}

void Lv2EditorPorts::parameterValueChanged (int parameterIndex, float normalised)
{
    // The block applies the host's own port changes on the audio thread: those are not
    // written back, nor is a port event being applied here.
    if (applyingHostValue || ! juce::MessageManager::existsAndIsCurrentThread()
        || ! juce::isPositiveAndBelow (parameterIndex, numParameters))
        return;

    const auto index = static_cast<ParameterIndex> (parameterIndex);
    if (auto* parameter = rangedParameter (processor, index))
        write (lv2ports::parameterPort (index), lv2ports::portValueFromPlain (index, parameter->convertFrom0to1 (normalised)));
}

void Lv2EditorPorts::parameterGestureChanged (int parameterIndex, bool starting)
{
    // touch may be empty, and then gestures are dropped.
    if (! touch || ! juce::MessageManager::existsAndIsCurrentThread() || ! juce::isPositiveAndBelow (parameterIndex, numParameters))
        return;

    touch (lv2ports::parameterPort (static_cast<ParameterIndex> (parameterIndex)), starting);
}
