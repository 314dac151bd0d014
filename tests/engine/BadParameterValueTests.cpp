#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

// Values a host may send that are not numbers, or absurd ones, through each way the framework
// takes a value in: the parameter keeps what it had (or goes to the end of its range for a
// finite value beyond it), the host reads back what the plug-in uses, and the sound is exactly
// that of a session that never saw the bad value.

using namespace enginetest;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct BadValue
{
    const char* name;
    float value;
    const char* text;
};

const BadValue badValues[] = {
    { "NaN", notANumber, "nan" },          { "PlusInfinity", infinity, "inf" }, { "MinusInfinity", -infinity, "-inf" },
    { "Plus1e30", 1.0e30f, "1e30" },       { "Minus1e30", -1.0e30f, "-1e30" },
};

// How a value reaches a parameter.
enum class Entry
{
    normalised, // VST3 automation, a host's generic slider
    plain,      // an LV2 patch:Set: the wrapper converts the plain value through the range
    text        // the host asks the plug-in to read what the user typed
};

const char* nameOf (Entry entry)
{
    switch (entry)
    {
        case Entry::normalised: return "Normalised";
        case Entry::plain: return "Plain";
        case Entry::text: return "Text";
    }
    return "";
}

// For each parameter: the value it holds when the bad one arrives and the one a user sets
// afterwards, both different from the base settings below. Power is off before, so a bad value
// that switched it on would be heard at once.
struct ParameterCase
{
    const char* id;
    float before, after;
    bool readsNumbers; // its text is a number (not a choice or a switch word)
};

const ParameterCase parameterCases[] = {
    { "input", 3.0f, -4.5f, true },   { "drive", 0.6f, 0.35f, true }, { "low", 5.0f, -2.0f, true },
    { "presence", -3.0f, 6.0f, true }, { "air", 4.0f, -6.0f, true },   { "opto", 0.8f, 0.4f, true },
    { "speed", 0.3f, 0.9f, true },     { "mix", 0.7f, 0.9f, true },    { "output", -6.0f, -12.0f, true },
    { "oversampling", 2.0f, 0.0f, false }, { "power", 0.0f, 1.0f, false },
};

// Lamp, LDR and bands all busy, so the circuit's memories carry every setting forward.
void setBaseSettings (VeskSchematicPluginAudioProcessor& processor)
{
    setPlain (processor, parameterIds::drive, 0.5f);
    setPlain (processor, parameterIds::opto, 0.7f);
    setPlain (processor, parameterIds::speed, 0.5f);
    setPlain (processor, parameterIds::low, 3.0f);
    setPlain (processor, parameterIds::air, 2.0f);
    setPlain (processor, parameterIds::input, 2.0f);
    setPlain (processor, parameterIds::oversampling, 1.0f);
}

juce::RangedAudioParameter& parameterOf (VeskSchematicPluginAudioProcessor& processor, const char* id)
{
    return *processor.apvts.getParameter (id);
}

// What the plug-in must use after the bad value: the value before when it is not finite,
// otherwise the end of the range it points past.
float effectiveValue (VeskSchematicPluginAudioProcessor& processor, const ParameterCase& c, float bad)
{
    const auto& range = parameterOf (processor, c.id).getNormalisableRange();
    if (! std::isfinite (bad))
        return c.before;
    return bad > 0.0f ? range.end : range.start;
}

void send (VeskSchematicPluginAudioProcessor& processor, const char* id, Entry entry, const BadValue& bad)
{
    auto& parameter = parameterOf (processor, id);
    parameter.beginChangeGesture();
    switch (entry)
    {
        case Entry::normalised: parameter.setValueNotifyingHost (bad.value); break;
        case Entry::plain: parameter.setValueNotifyingHost (parameter.convertTo0to1 (bad.value)); break;
        case Entry::text: parameter.setValueNotifyingHost (parameter.getValueForText (bad.text)); break;
    }
    parameter.endChangeGesture();
}

// Hears every change of one parameter, as the editor's attachments and a host do.
struct LastHeard : juce::AudioProcessorParameter::Listener
{
    std::optional<float> value;
    void parameterValueChanged (int, float newValue) override { value = newValue; }
    void parameterGestureChanged (int, bool) override {}
};

std::vector<std::vector<float>> programme()
{
    return { tone (3 * 8 * blockSize, 220.0, 0.5f), noise (3 * 8 * blockSize, 0.3f, 17) };
}

// Eight blocks, the change, eight blocks, the user's next setting, eight blocks.
std::vector<std::vector<float>> renderAround (VeskSchematicPluginAudioProcessor& processor,
                                              const ParameterCase& c,
                                              const std::function<void()>& change)
{
    const auto input = programme();
    const auto segment = static_cast<size_t> (8 * blockSize);
    auto output = input;

    for (size_t part = 0; part < 3; ++part)
    {
        if (part == 1)
            change();
        if (part == 2)
            setPlain (processor, c.id, c.after);

        std::vector<std::vector<float>> piece;
        for (const auto& channel : input)
            piece.emplace_back (channel.begin() + (long) (part * segment), channel.begin() + (long) ((part + 1) * segment));

        const auto rendered = render (processor, piece);
        for (size_t ch = 0; ch < output.size(); ++ch)
            std::copy (rendered[ch].begin(), rendered[ch].end(), output[ch].begin() + (long) (part * segment));
    }
    return output;
}

std::unique_ptr<VeskSchematicPluginAudioProcessor> preparedWithBaseSettings (const ParameterCase& c)
{
    auto processor = std::make_unique<VeskSchematicPluginAudioProcessor>();
    setBaseSettings (*processor);
    setPlain (*processor, c.id, c.before);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// The output amplifier cannot exceed 14 V / tanh (1.85) / 7 = 2.09, the output coupling's
// high-pass at most doubles that (a swing from one rail to the other) and the dry path adds the
// programme's own 0.8 at most.
constexpr float outputBound = 2.0f * 2.09f + 0.8f;

void expectFiniteAndBounded (const std::vector<std::vector<float>>& output)
{
    for (const auto& channel : output)
        for (const float x : channel)
        {
            ASSERT_TRUE (std::isfinite (x));
            ASSERT_LE (std::abs (x), outputBound);
        }
}

struct BadValueCase
{
    ParameterCase parameter;
    BadValue bad;
    Entry entry;
};

std::vector<BadValueCase> everyCase()
{
    std::vector<BadValueCase> cases;
    for (const auto& p : parameterCases)
        for (const auto& bad : badValues)
            for (const auto entry : { Entry::normalised, Entry::plain, Entry::text })
                if (entry != Entry::text || p.readsNumbers)
                    cases.push_back ({ p, bad, entry });
    return cases;
}

class EveryParameterAndBadValue : public testing::TestWithParam<BadValueCase>
{
};

TEST_P (EveryParameterAndBadValue, theParameterKeepsAFiniteValueAndTheHostReadsItBack)
{
    const auto& c = GetParam();
    VeskSchematicPluginAudioProcessor processor;
    auto& parameter = parameterOf (processor, c.parameter.id);
    setPlain (processor, c.parameter.id, c.parameter.before);

    LastHeard heard;
    parameter.addListener (&heard);
    send (processor, c.parameter.id, c.entry, c.bad);
    parameter.removeListener (&heard);

    const float expected = effectiveValue (processor, c.parameter, c.bad.value);
    const float held = parameter.getValue();
    ASSERT_TRUE (std::isfinite (held));
    EXPECT_GE (held, 0.0f);
    EXPECT_LE (held, 1.0f);
    EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (held), expected);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (c.parameter.id)->load(), expected);
    EXPECT_EQ (parameter.getCurrentValueAsText(), parameter.getText (parameter.convertTo0to1 (expected), 1024));

    // Whoever listens (the editor, a host) was last told the value the plug-in holds.
    ASSERT_TRUE (heard.value.has_value());
    EXPECT_FLOAT_EQ (*heard.value, held);
}

TEST_P (EveryParameterAndBadValue, theSoundIsThatOfASessionThatNeverSawIt)
{
    const auto& c = GetParam();

    auto withBadValue = preparedWithBaseSettings (c.parameter);
    const auto heard = renderAround (*withBadValue, c.parameter, [&] { send (*withBadValue, c.parameter.id, c.entry, c.bad); });

    // The same history with only good values: the value the plug-in uses instead, if any.
    auto reference = preparedWithBaseSettings (c.parameter);
    const float expected = effectiveValue (*reference, c.parameter, c.bad.value);
    const auto expectedOutput = renderAround (*reference, c.parameter, [&]
                                              {
                                                  if (expected != c.parameter.before)
                                                      setPlain (*reference, c.parameter.id, expected);
                                              });

    expectFiniteAndBounded (heard);
    ASSERT_EQ (heard.size(), expectedOutput.size());
    for (size_t ch = 0; ch < heard.size(); ++ch)
        for (size_t i = 0; i < heard[ch].size(); ++i)
            ASSERT_EQ (heard[ch][i], expectedOutput[ch][i]) << "channel " << ch << ", sample " << i;
}

std::string caseName (const testing::TestParamInfo<BadValueCase>& info)
{
    return std::string (info.param.parameter.id) + "_" + info.param.bad.name + "_" + nameOf (info.param.entry);
}

INSTANTIATE_TEST_SUITE_P (BadParameterValues, EveryParameterAndBadValue, testing::ValuesIn (everyCase()), caseName);

// The signal path checks what it reads too, whatever wrote it: a value stored straight into
// the tree's plain value, past the parameter, is used only when finite, and then within range.
class BadPlainValueInTheTree : public testing::TestWithParam<std::tuple<ParameterCase, BadValue>>
{
};

TEST_P (BadPlainValueInTheTree, reachesNeitherCircuitNorMixerNorOversampling)
{
    const auto& [c, bad] = GetParam();

    auto withBadValue = preparedWithBaseSettings (c);
    const auto heard = renderAround (*withBadValue, c, [&] { withBadValue->apvts.getRawParameterValue (c.id)->store (bad.value); });

    auto reference = preparedWithBaseSettings (c);
    const float expected = effectiveValue (*reference, c, bad.value);
    const auto expectedOutput = renderAround (*reference, c, [&] { reference->apvts.getRawParameterValue (c.id)->store (expected); });

    expectFiniteAndBounded (heard);
    for (size_t ch = 0; ch < heard.size(); ++ch)
        for (size_t i = 0; i < heard[ch].size(); ++i)
            ASSERT_EQ (heard[ch][i], expectedOutput[ch][i]) << "channel " << ch << ", sample " << i;
}

std::string treeCaseName (const testing::TestParamInfo<std::tuple<ParameterCase, BadValue>>& info)
{
    return std::string (std::get<0> (info.param).id) + "_" + std::get<1> (info.param).name;
}

INSTANTIATE_TEST_SUITE_P (BadParameterValues, BadPlainValueInTheTree,
                          testing::Combine (testing::ValuesIn (parameterCases), testing::ValuesIn (badValues)), treeCaseName);
} // namespace
