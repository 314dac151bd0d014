#include "EngineTestSupport.h"
#include "engine/ModulatableParameter.h"

#include <gtest/gtest.h>

// A host's modulation offset (CLAP) on a continuous parameter: the engine hears the automated
// value plus the offset, within the range; the parameter's value, what the host stores and
// what the state saves, stays put.

namespace
{
using namespace enginetest;

ModulatableParameter& modulatable (VeskSchematicPluginAudioProcessor& processor, const char* id)
{
    auto* parameter = dynamic_cast<ModulatableParameter*> (processor.apvts.getParameter (id));
    if (parameter == nullptr)
        throw std::logic_error (std::string (id) + " is not modulatable");
    return *parameter;
}

std::vector<std::vector<float>> programme()
{
    return { tone (12000, 110.0, 0.7f), tone (12000, 2500.0, 0.4f) };
}

struct ModulationCase
{
    const char* id;
    float automated, offset, heard; // heard: the automated value plus the offset within the range
};

std::ostream& operator<< (std::ostream& os, const ModulationCase& c) { return os << c.id << " " << c.offset; }

class ModulationOffset : public testing::TestWithParam<ModulationCase>
{
};

TEST_P (ModulationOffset, soundsLikeTheSumWithinRangeAndLeavesTheValue)
{
    const auto& c = GetParam();

    // Lamp and LDR working, so that every parameter is heard (the thermal speed only with them).
    const auto prepared = [&] (float value)
    {
        auto processor = makePrepared (1);
        setPlain (*processor, parameterIds::drive, 0.3f);
        setPlain (*processor, parameterIds::opto, 0.6f);
        setPlain (*processor, c.id, value);
        return processor;
    };

    auto modulated = prepared (c.automated);
    modulatable (*modulated, c.id).setModulationOffset (c.offset);
    auto reference = prepared (c.heard);
    auto unmodulated = prepared (c.automated);

    const auto output = render (*modulated, programme());
    EXPECT_EQ (output, render (*reference, programme()));
    EXPECT_NE (output, render (*unmodulated, programme())) << "the offset changed nothing";

    // What the host reads back, normalised and plain.
    juce::RangedAudioParameter& parameter = modulatable (*modulated, c.id);
    EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getValue()), c.automated);
    EXPECT_FLOAT_EQ (modulated->apvts.getRawParameterValue (c.id)->load(), c.automated);

    juce::MemoryBlock saved, expected;
    modulated->getStateInformation (saved);
    unmodulated->getStateInformation (expected);
    EXPECT_EQ (saved, expected) << "the offset reached the saved state";
}

// Every value below is one the parameter holds exactly once snapped to its step, and every
// sum is exact in single precision.
INSTANTIATE_TEST_SUITE_P (Parameters, ModulationOffset,
                          testing::Values (ModulationCase { "drive", 0.25f, 0.25f, 0.5f },
                                           ModulationCase { "input", 10.0f, 20.0f, 18.0f },
                                           ModulationCase { "low", 2.0f, -4.0f, -2.0f },
                                           ModulationCase { "presence", 3.0f, -1.5f, 1.5f },
                                           ModulationCase { "opto", 0.25f, 0.25f, 0.5f },
                                           ModulationCase { "speed", 0.0f, 0.5f, 0.5f },
                                           ModulationCase { "mix", 1.0f, -0.5f, 0.5f },
                                           ModulationCase { "output", -9.98f, -40.0f, -27.98f }));

TEST (ModulationOffset, theNineContinuousParametersAndNoOthersAreModulatable)
{
    VeskSchematicPluginAudioProcessor processor;
    for (const auto& id : presetParameterIds)
    {
        const bool continuous = id != parameterIds::oversampling && id != parameterIds::power;
        EXPECT_EQ (dynamic_cast<ModulatableParameter*> (processor.apvts.getParameter (id)) != nullptr, continuous) << id;
    }
}

// The rule for every non-finite value: the last good one stays.
TEST (ModulationOffset, aHostsNonFiniteOffsetKeepsTheLastGoodOne)
{
    auto processor = makePrepared (1);
    auto& drive = modulatable (*processor, parameterIds::drive);
    for (const double bad : { std::nan (""), HUGE_VAL, -HUGE_VAL })
    {
        drive.setModulationOffset (0.3);
        drive.setModulationOffset (bad);
        EXPECT_EQ (drive.getModulationOffset(), 0.3f) << bad;
        EXPECT_FLOAT_EQ (drive.modulate (0.4f), 0.7f) << bad;

        // Also when the last good offset had ended the modulation.
        drive.setModulationOffset (0.0);
        drive.setModulationOffset (bad);
        EXPECT_EQ (drive.modulate (0.4f), 0.4f) << bad;
    }

    // A finite offset beyond what a float holds is beyond every range: the sum goes to its end.
    drive.setModulationOffset (1.0e300);
    EXPECT_EQ (drive.modulate (0.4f), 1.0f);
    drive.setModulationOffset (-1.0e300);
    EXPECT_EQ (drive.modulate (0.4f), 0.0f);
}
} // namespace
