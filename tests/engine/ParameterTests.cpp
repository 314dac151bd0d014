/*
 * Pins the parameters as the host sees them: ids, names, labels, ranges, steps, defaults, order
 * and flags, all checked against the expectedParameters table. Parameterised suites check the
 * conversions between plain values and display text in both directions, including the output trim,
 * which is shown as its plain value plus 9.98. setParameterFromPlainValue is checked for clamping
 * to the range, snapping to the step, and announcing the change as one begin/value/end gesture,
 * and it must return false for an unknown id.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One expected parameter in plain units; step is the range's interval and label the unit text the
// host shows.
struct ParameterRow
{
    const char* id;
    const char* name;
    float minimum, maximum, step, defaultValue;
    const char* label;
};

// The parameter table as the host should see it, in host order.
const ParameterRow expectedParameters[] = {
    { "input", "Input", -18.0f, 18.0f, 0.01f, 0.0f, "dB" },
    { "drive", "Lamp Drive", 0.0f, 1.0f, 0.001f, 0.0f, "%" },
    { "low", "Low Cell", -12.0f, 12.0f, 0.01f, 0.0f, "dB" },
    { "presence", "Mid Cell", -12.0f, 12.0f, 0.01f, 0.0f, "dB" },
    { "air", "HF Cell", -12.0f, 12.0f, 0.01f, 0.0f, "dB" },
    { "opto", "LDR Depth", 0.0f, 1.0f, 0.001f, 0.0f, "%" },
    { "speed", "Thermal", 0.0f, 1.0f, 0.001f, 0.0f, "%" },
    { "mix", "Mix", 0.0f, 1.0f, 0.001f, 1.0f, "%" },
    { "output", "Output", -27.98f, 8.02f, 0.01f, -9.98f, "dB" },
    { "oversampling", "Oversampling", 0.0f, 4.0f, 1.0f, 2.0f, "" },
    { "power", "Power", 0.0f, 1.0f, 1.0f, 1.0f, "" },
};

// Throws rather than returning null, so a mistyped id fails the test with its name instead of
// crashing.
juce::RangedAudioParameter& parameter (VeskSchematicPluginAudioProcessor& processor, const char* id)
{
    auto* p = processor.apvts.getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *p;
}

TEST (ParameterSet, theHostSeesElevenParametersInOrderWithTheirAttributes)
{
    VeskSchematicPluginAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The loop indexes expectedParameters by host position, so the count must match before it
    // runs.
    ASSERT_EQ (parameters.size(), 11);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected.id);
        EXPECT_EQ (ranged->getVersionHint(), 4);
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (ranged->getLabel(), expected.label);
        // presetParameterIds must list the same ids in host order.
        EXPECT_EQ (presetParameterIds[i], expected.id);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.interval, expected.step);
        // A skew of 1 makes the normalised value linear in the plain value: input's 0 dB sits at
        // 0.5.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is checked both as declared and as the live raw value of a fresh processor.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), expected.defaultValue, 1e-6f);
        EXPECT_NEAR (processor.apvts.getRawParameterValue (expected.id)->load(), expected.defaultValue, 1e-6f);

        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_FALSE (ranged->isOrientationInverted());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }

    // Only oversampling, index 9, must be a choice and only power, index 10, a bool.
    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameters[9]), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameters[10]), nullptr);
}

struct TextCase
{
    const char* id;
    float plainValue;
    const char* shown;
};

class ParameterTextFromValue : public testing::TestWithParam<TextCase> {};

// Output texts show the plain value plus 9.98: -9.98 shows 0.00, 8.02 shows 18.00 and -10.18 shows
// -0.20.
TEST_P (ParameterTextFromValue, showsTheValueAsTheUserReadsIt)
{
    const auto& textCase = GetParam();
    VeskSchematicPluginAudioProcessor processor;
    auto& p = parameter (processor, textCase.id);

    // Plain to normalised, then to text with a length of 1024, more than any of these texts needs.
    EXPECT_EQ (p.getText (p.convertTo0to1 (textCase.plainValue), 1024), textCase.shown);
}

INSTANTIATE_TEST_SUITE_P (Texts, ParameterTextFromValue,
                          testing::Values (TextCase { "input", 0.0f, "0.00" },
                                           TextCase { "input", 1.5f, "1.50" },
                                           TextCase { "low", -12.0f, "-12.00" },
                                           TextCase { "drive", 0.0f, "0%" },
                                           TextCase { "drive", 0.35f, "35%" },
                                           TextCase { "mix", 1.0f, "100%" },
                                           TextCase { "output", -9.98f, "0.00" },
                                           TextCase { "output", 8.02f, "18.00" },
                                           TextCase { "output", -27.98f, "-18.00" },
                                           TextCase { "output", -10.18f, "-0.20" },
                                           TextCase { "oversampling", 2.0f, "4x" },
                                           TextCase { "oversampling", 4.0f, "16x" },
                                           TextCase { "power", 1.0f, "On" },
                                           TextCase { "power", 0.0f, "Off" }));

// Ties round to the even neighbour: 12.5 gives 12 and 14.5 gives 14, but 1.5 gives 2.
TEST (ParameterText, percentRoundsHalvesToEvenInSinglePrecision)
{
    // 0.125 * 100, 0.145 * 100 and 0.015 * 100 are 12.5, 14.5 and 1.5 in single precision.
    EXPECT_EQ (parameterText::percentFromValue (0.125f), "12%");
    EXPECT_EQ (parameterText::percentFromValue (0.145f), "14%");
    EXPECT_EQ (parameterText::percentFromValue (0.015f), "2%");
    EXPECT_EQ (parameterText::percentFromValue (1.0f), "100%");
}

// A limit of 3 cuts input's -12.50 to -12, while the percent and output texts come back whole even
// with a limit of 2.
TEST (ParameterText, theHostsMaximumLengthCutsOnlyTheDecibelTexts)
{
    VeskSchematicPluginAudioProcessor processor;
    auto& input = parameter (processor, "input");
    auto& mix = parameter (processor, "mix");
    auto& output = parameter (processor, "output");

    EXPECT_EQ (input.getText (input.convertTo0to1 (-12.5f), 3), "-12");
    EXPECT_EQ (mix.getText (1.0f, 2), "100%");
    EXPECT_EQ (output.getText (output.convertTo0to1 (8.02f), 2), "18.00");
}

struct ReadBackCase
{
    const char* id;
    const char* typed;
    float plainValue;
};

class ParameterValueFromText : public testing::TestWithParam<ReadBackCase> {};

TEST_P (ParameterValueFromText, readsTypedTextBack)
{
    const auto& readCase = GetParam();
    VeskSchematicPluginAudioProcessor processor;
    auto& p = parameter (processor, readCase.id);

    // Typed text becomes a normalised value, converted back to plain and compared within 1e-5;
    // output's 6 becomes 6 - 9.98 = -3.98 and 8x is choice index 3.
    EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (readCase.typed)), readCase.plainValue, 1e-5f)
        << readCase.id << " <- " << readCase.typed;
}

INSTANTIATE_TEST_SUITE_P (Texts, ParameterValueFromText,
                          testing::Values (ReadBackCase { "mix", "50%", 0.5f },
                                           ReadBackCase { "mix", "50", 0.5f },
                                           ReadBackCase { "mix", "250", 1.0f },
                                           ReadBackCase { "mix", "-20", 0.0f },
                                           ReadBackCase { "drive", "35%", 0.35f },
                                           ReadBackCase { "output", "6", -3.98f },
                                           ReadBackCase { "output", "0", -9.98f },
                                           ReadBackCase { "output", "-3.5", -13.48f },
                                           ReadBackCase { "input", "4.25 dB", 4.25f },
                                           ReadBackCase { "oversampling", "8x", 3.0f },
                                           ReadBackCase { "oversampling", "1x", 0.0f }));

TEST (ParameterText, outputTextReadsBackWithoutTheRangeClamp)
{
    // The shown trim minus 9.98, as typed: only the parameter's range limits it later.
    EXPECT_FLOAT_EQ (parameterText::valueFromOutputTrim ("30"), 30.0f - 9.98f);
    // Percent text is capped by its own parsing: 250 gives 1.0.
    EXPECT_FLOAT_EQ (parameterText::valueFromPercent ("250"), 1.0f);
}

// Records every gesture and value change a parameter announces to its listeners.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    // Each event as text in arrival order, values to six decimals, so the test can compare exact
    // strings.
    std::vector<juce::String> events;

    void parameterValueChanged (int index, float value) override
    {
        events.push_back ("value " + juce::String (index) + " " + juce::String (value, 6));
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + juce::String (index));
    }
};

// The plain value asked for and the value expected in the state after clamping and snapping.
struct PlainValueCase
{
    const char* id;
    float requested;
    float stored;
};

class PlainValueSetter : public testing::TestWithParam<PlainValueCase> {};

TEST_P (PlainValueSetter, clampsSnapsAndBracketsTheChangeInOneGesture)
{
    const auto& setCase = GetParam();
    VeskSchematicPluginAudioProcessor processor;
    auto& p = parameter (processor, setCase.id);
    GestureRecorder recorder;
    p.addListener (&recorder);

    // Returns true for a known id; the recorder is removed before the checks.
    ASSERT_TRUE (setParameterFromPlainValue (processor.apvts, setCase.id, setCase.requested));
    p.removeListener (&recorder);

    EXPECT_NEAR (processor.apvts.getRawParameterValue (setCase.id)->load(), setCase.stored, 1e-5f);

    const auto index = juce::String (p.getParameterIndex());
    // Exactly three events: the gesture's begin, one value change and its end, all with the
    // parameter's own index.
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events.front(), "begin " + index);
    EXPECT_TRUE (recorder.events[1].startsWith ("value " + index));
    EXPECT_EQ (recorder.events.back(), "end " + index);
}

// 1.234 snaps to input's 0.01 step as 1.23, 0.1234 to drive's 0.001 step as 0.123, 2.6 rounds to
// choice 3 and 100 clamps to output's 8.02.
INSTANTIATE_TEST_SUITE_P (Values, PlainValueSetter,
                          testing::Values (PlainValueCase { "input", 20.0f, 18.0f },
                                           PlainValueCase { "input", -40.0f, -18.0f },
                                           PlainValueCase { "input", 1.234f, 1.23f },
                                           PlainValueCase { "drive", 0.1234f, 0.123f },
                                           PlainValueCase { "output", 100.0f, 8.02f },
                                           PlainValueCase { "oversampling", 3.0f, 3.0f },
                                           PlainValueCase { "oversampling", 2.6f, 3.0f },
                                           PlainValueCase { "power", 0.0f, 0.0f }));

TEST (PlainValueSetter, anUnknownIdChangesNothing)
{
    VeskSchematicPluginAudioProcessor processor;
    // An id with no parameter must make the setter return false.
    EXPECT_FALSE (setParameterFromPlainValue (processor.apvts, "volume", 1.0f));
}
} // namespace
