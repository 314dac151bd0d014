#include "engine/ParameterGuards.h"

#include <algorithm>

namespace parameterGuards
{
NonFiniteValueGuard::NonFiniteValueGuard (const juce::Array<juce::AudioProcessorParameter*>& parametersToGuard)
    : parameters (parametersToGuard),
      lastGoodValues (std::make_unique<std::atomic<float>[]> (static_cast<size_t> (parametersToGuard.size())))
{
    for (int i = 0; i < parameters.size(); ++i)
    {
        lastGoodValues[static_cast<size_t> (i)].store (parameters[i]->getValue());
        parameters[i]->addListener (this);
    }
}

NonFiniteValueGuard::~NonFiniteValueGuard()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void NonFiniteValueGuard::parameterValueChanged (int parameterIndex, float sentValue)
{
    if (! juce::isPositiveAndBelow (parameterIndex, parameters.size()))
        return;

    auto* parameter = parameters[parameterIndex];
    auto& lastGood = lastGoodValues[static_cast<size_t> (parameterIndex)];
    const float held = parameter->getValue();

    const auto withinRange = [] (float value) { return value >= 0.0f && value <= 1.0f; };
    const bool isSwitch = parameter->isBoolean();
    const auto isSwitchPosition = [] (float value) { return value == 0.0f || value == 1.0f; };

    if (withinRange (sentValue) && withinRange (held) && (! isSwitch || isSwitchPosition (held)))
    {
        lastGood.store (held);
        return;
    }

    // A finite value beyond 0..1 goes to the end of the range; one that is not finite leaves the
    // last good value. NaN fails both comparisons above. A switch keeps whatever number it is
    // given and reports it back, so a host that sent 0.84 would read 0.84, and a restore that
    // says "on" would leave it there (the tree sees no change, since 0.84 already reads as on):
    // it goes to the position it reads as, 1 from 0.5 up as the framework reads it.
    float good = std::isfinite (sentValue) && std::isfinite (held) ? std::clamp (held, 0.0f, 1.0f)
                                                                   : lastGood.load();
    if (isSwitch)
        good = good >= 0.5f ? 1.0f : 0.0f;
    // The framework's own setter, which tells no one; the announcement below tells everyone what
    // the parameter holds now, since they were told the value as sent (this listener hears it
    // too and keeps it as the last good one).
    parameter->setValue (good);
    parameter->sendValueChangedMessageToListeners (good);

    if (correctionCallback)
        correctionCallback (parameterIndex);
}
} // namespace parameterGuards
