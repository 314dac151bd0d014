#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

// What keeps a value that is not a number out of the parameters. A host can send one as a
// normalised value (VST3 automation, a generic host's slider), as a plain value (an LV2
// patch:Set), as text ("nan", "inf") or from a damaged project. The framework's conversions
// let NaN through, since every comparison with it fails: the parameter would hold it, report
// it back to the host and hand it to the signal path, where it stays in the circuit's memories
// for good. The rule everywhere: a value that is not finite leaves the parameter as it was;
// a finite one is limited to the range, as the framework does anyway.
namespace parameterGuards
{
// What a parameter holds now, as a plain value in its range.
inline float plainValueOf (const juce::AudioParameterFloat& parameter) { return parameter.get(); }
inline float plainValueOf (const juce::AudioParameterChoice& parameter) { return static_cast<float> (parameter.getIndex()); }
inline float plainValueOf (const juce::AudioParameterBool& parameter) { return parameter.get() ? 1.0f : 0.0f; }

// One of the framework's parameter classes whose range maps a plain value that is not finite
// to the value the parameter holds. Every conversion goes through the range: a plain NaN or
// infinity from a host, the text "nan" and a normalised NaN all leave the value as it was.
// Finite values convert exactly as the framework's own range converts them.
template <typename FrameworkParameter>
class KeepsFiniteValue : public FrameworkParameter
{
public:
    template <typename... Arguments>
    explicit KeepsFiniteValue (Arguments&&... arguments)
        : FrameworkParameter (std::forward<Arguments> (arguments)...),
          guardedRange (guard (FrameworkParameter::getNormalisableRange()))
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return guardedRange; }

private:
    juce::NormalisableRange<float> guard (const juce::NormalisableRange<float>& own) const
    {
        juce::NormalisableRange<float> guarded (
            own.start, own.end,
            [own] (float, float, float normalised) { return own.convertFrom0to1 (normalised); },
            [own] (float, float, float plain) { return own.convertTo0to1 (plain); },
            [own, this] (float, float, float plain)
            { return std::isfinite (plain) ? own.snapToLegalValue (plain) : plainValueOf (*this); });

        // Read by whoever shows the range (sliders, the LV2 description), not by the conversions.
        guarded.interval = own.interval;
        guarded.skew = own.skew;
        guarded.symmetricSkew = own.symmetricSkew;
        return guarded;
    }

    const juce::NormalisableRange<float> guardedRange;
};

// The normalised side, which no range sees whole: the framework limits a normalised infinity to
// 0..1 before its range converts it (so it would land on an end of the range), and a switch
// stores any normalised number as it comes. This listener puts the last good value back when a
// host sends one that is not finite, and sets a switch to exactly 0 or 1. The framework calls a
// parameter's listeners newest first, so one made after the parameter tree runs before the tree
// reads the change: the tree's plain values never see the bad one. The corrected value is then
// announced like any change (the format wrappers do not echo a host's own change back to it),
// so the editor and a host that did not send it see what the plug-in uses.
class NonFiniteValueGuard final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit NonFiniteValueGuard (const juce::Array<juce::AudioProcessorParameter*>& parametersToGuard);
    ~NonFiniteValueGuard() override;

    // Called after each correction with the parameter's index, on the thread that sent the bad
    // value (the audio thread too), for a host that does not hear its own change echoed and so
    // must be told apart. Set once, before any value arrives.
    void onCorrection (std::function<void (int)> callback) { correctionCallback = std::move (callback); }

private:
    void parameterValueChanged (int parameterIndex, float sentValue) override;
    void parameterGestureChanged (int, bool) override {}

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::function<void (int)> correctionCallback;
    // The normalised value of each parameter after its last good change; any thread may set one.
    std::unique_ptr<std::atomic<float>[]> lastGoodValues;

    JUCE_DECLARE_NON_COPYABLE (NonFiniteValueGuard)
};
} // namespace parameterGuards
