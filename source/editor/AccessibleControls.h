#pragma once

#include <JuceHeader.h>

namespace vesk::editor
{
// A parameter's value as hosts show it: its text followed by its unit ("1.50 dB"), unless the
// text carries the unit already ("50%") or there is none ("4x", "On").
juce::String hostValueText (const juce::RangedAudioParameter& parameter, float normalisedValue);

// A knob or rotary switch that a screen reader announces by its parameter's name and the host's
// value text, and that the arrow keys turn: one step is 1 % of the range (a whole position for a
// switch), Page Up and Page Down move ten steps, Home and End go to the ends. Keyboard and
// assistive changes are bracketed like a drag, so they reach the host inside a gesture.
class ParameterKnob : public juce::Slider
{
public:
    ParameterKnob();
    ~ParameterKnob() override;

    // Takes the parameter's name as the title and its texts for the value; the slider's values
    // are the parameter's plain values (for a choice, its index).
    void announceParameter (const juce::RangedAudioParameter& parameter);

    double keyboardStep() const;
    void moveByKeyboard (double newValue);

    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterKnob)
};

// The preset display: announced as "Preset" with the preset's name as its value; pressing it
// opens the preset menu like a click.
class PresetDisplayButton : public juce::TextButton
{
public:
    PresetDisplayButton();
    ~PresetDisplayButton() override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDisplayButton)
};
} // namespace vesk::editor
