#include "ModulatableParameter.h"

#if VESK_CLAP_MODULATION
 #include <clap-juce-extensions/clap-juce-extensions.h>
#endif

#include <cmath>
#include <limits>

void ModulatableParameter::setModulationOffset (double plainOffset) noexcept
{
    // A NaN or an infinity from the host keeps the last good offset, as a non-finite value
    // keeps the last good value everywhere else; one that would overflow a float is a number
    // beyond any range and is limited with the sum.
    if (! std::isfinite (plainOffset))
        return;
    const auto largest = (double) std::numeric_limits<float>::max();
    modulationOffset.store (static_cast<float> (juce::jlimit (-largest, largest, plainOffset)), std::memory_order_relaxed);
}

float ModulatableParameter::modulate (float automatedValue) const noexcept
{
    const auto offset = getModulationOffset();

    // Unmodulated, the engine sees the very value the parameter holds.
    if (offset == 0.0f)
        return automatedValue;

    const auto& limits = getNormalisableRange();
    return juce::jlimit (limits.start, limits.end, automatedValue + offset);
}

namespace
{
#if VESK_CLAP_MODULATION
// What the CLAP wrapper looks for: its host's modulation events for this parameter come here.
class ClapModulatableParameter final : public ModulatableParameter,
                                       public clap_juce_extensions::clap_juce_parameter_capabilities
{
public:
    using ModulatableParameter::ModulatableParameter;

    bool supportsMonophonicModulation() override { return true; }
    void applyMonophonicModulation (double amount) override { setModulationOffset (amount); }
};
#else
using ClapModulatableParameter = ModulatableParameter;
#endif
} // namespace

std::unique_ptr<ModulatableParameter> makeModulatableParameter (const juce::ParameterID& id,
                                                                const juce::String& name,
                                                                juce::NormalisableRange<float> range,
                                                                float defaultValue,
                                                                const juce::AudioParameterFloatAttributes& attributes)
{
    return std::make_unique<ClapModulatableParameter> (id, name, range, defaultValue, attributes);
}
