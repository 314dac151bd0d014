/*
 * Gives the editor's knobs and preset display the keyboard handling and accessibility handlers
 * that the arrow keys and a screen reader use. A ParameterKnob learns its parameter through
 * announceParameter, which replaces the slider's text conversions with ones built on
 * hostValueText. Its handler exposes a KnobValue that reads the slider and writes back through
 * moveByKeyboard, the same path the keys take. PresetDisplayButton's handler reports the button's
 * text as a read-only value and turns both press and show-menu into a click. Each handler holds a
 * reference to the component that creates it.
 */
#include "AccessibleControls.h"

namespace vesk::editor
{
juce::String hostValueText (const juce::RangedAudioParameter& parameter, float normalisedValue)
{
    const auto text = parameter.getText (normalisedValue, 0);
    const auto unit = parameter.getLabel();

    // An empty unit returns the text as it is; endsWith is case-sensitive, so only an exact
    // trailing match is left without a second unit.
    if (unit.isEmpty() || text.endsWith (unit))
        return text;

    return text + " " + unit;
}

//==============================================================================
namespace
{
// Value interface over the knob's plain slider value; writes go through moveByKeyboard, so an
// assistive change is bracketed and notified exactly like an arrow key.
class KnobValue : public juce::AccessibilityValueInterface
{
public:
    explicit KnobValue (ParameterKnob& knobToWrap) : knob (knobToWrap) {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return knob.getValue(); }
    void setValue (double newValue) override { knob.moveByKeyboard (newValue); }
    juce::String getCurrentValueAsString() const override { return knob.getTextFromValue (knob.getValue()); }
    void setValueAsString (const juce::String& text) override { setValue (knob.getValueFromText (text)); }

    // The step is keyboardStep, so one assistive increment equals one arrow press, e.g. 1 for a
    // five-position switch of range 0 to 4.
    AccessibleValueRange getRange() const override
    {
        return { { knob.getMinimum(), knob.getMaximum() }, knob.keyboardStep() };
    }

private:
    ParameterKnob& knob;
};

// Slider role with no extra actions; all interaction goes through the value interface.
class KnobHandler : public juce::AccessibilityHandler
{
public:
    explicit KnobHandler (ParameterKnob& knob)
        : juce::AccessibilityHandler (knob, juce::AccessibilityRole::slider, {},
                                      juce::AccessibilityHandler::Interfaces { std::make_unique<KnobValue> (knob) })
    {
    }
};

// Only reads: the button's current text is the value, and setValueAsString ignores what it is
// given.
class PresetNameValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit PresetNameValue (juce::Button& buttonToWrap) : button (buttonToWrap) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return button.getButtonText(); }
    void setValueAsString (const juce::String&) override {}

private:
    juce::Button& button;
};

class PresetDisplayHandler : public juce::AccessibilityHandler
{
public:
    // Press and show-menu both call triggerClick, so either assistive action runs the button's
    // normal click path; the lambdas capture the button by reference.
    explicit PresetDisplayHandler (juce::Button& button)
        : juce::AccessibilityHandler (button, juce::AccessibilityRole::button,
                                      juce::AccessibilityActions()
                                          .addAction (juce::AccessibilityActionType::press, [&button] { button.triggerClick(); })
                                          .addAction (juce::AccessibilityActionType::showMenu, [&button] { button.triggerClick(); }),
                                      juce::AccessibilityHandler::Interfaces { std::make_unique<PresetNameValue> (button) })
        , presetButton (button)
    {
    }

    // Read on each call, so a tooltip set after the handler was created is still the help that
    // gets announced.
    juce::String getHelp() const override { return presetButton.getTooltip(); }

private:
    juce::Button& presetButton;
};
} // namespace

//==============================================================================
ParameterKnob::ParameterKnob()
{
    // Without keyboard focus the slider never receives keyPressed, and the arrow-key handling
    // below would never run.
    setWantsKeyboardFocus (true);
}

ParameterKnob::~ParameterKnob() = default;

// The lambdas keep a reference to the parameter, so it must outlive this knob's use of these
// conversions.
void ParameterKnob::announceParameter (const juce::RangedAudioParameter& parameter)
{
    setTitle (parameter.getName (64));

    // Set after the parameter attachment, which installs the bare texts without the unit.
    textFromValueFunction = [&parameter] (double value)
    {
        // The slider holds the plain value; getText, through hostValueText, expects the normalised
        // 0..1 one.
        return hostValueText (parameter, parameter.convertTo0to1 ((float) value));
    };
    valueFromTextFunction = [&parameter] (const juce::String& text)
    {
        // getValueForText yields a normalised value, so it is mapped back into the plain range the
        // slider uses.
        return (double) parameter.convertFrom0to1 (parameter.getValueForText (text));
    };
}

double ParameterKnob::keyboardStep() const
{
    // The larger of the interval and 1 % keeps a step from falling below one snap: range 0..10
    // with no interval gives 0.1, a switch 0..4 with interval 1 gives 1.
    return juce::jmax (getInterval(), 0.01 * (getMaximum() - getMinimum()));
}

void ParameterKnob::moveByKeyboard (double newValue)
{
    // The drag bracket opens before and closes after the change; synchronous notification makes
    // listeners see the new value while it is still open, where an asynchronous one would arrive
    // after it closed.
    const ScopedDragNotification drag (*this);
    setValue (newValue, juce::sendNotificationSync);
}

bool ParameterKnob::keyPressed (const juce::KeyPress& key)
{
    // Keys with a modifier are left unhandled so shortcuts can reach other components.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto step = keyboardStep();
    const auto code = key.getKeyCode();

    // Targets beyond either end are passed as they are and the slider's setValue limits them to
    // its range: Page Up at 9.95 on 0..10 lands on 10.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        moveByKeyboard (getValue() + step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        moveByKeyboard (getValue() - step);
    else if (code == juce::KeyPress::pageUpKey)
        moveByKeyboard (getValue() + 10.0 * step);
    else if (code == juce::KeyPress::pageDownKey)
        moveByKeyboard (getValue() - 10.0 * step);
    else if (code == juce::KeyPress::homeKey)
        moveByKeyboard (getMinimum());
    else if (code == juce::KeyPress::endKey)
        moveByKeyboard (getMaximum());
    else
        return false;

    // True consumes the key; the final else returns false so unrelated keys pass on.
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ParameterKnob::createAccessibilityHandler()
{
    return std::make_unique<KnobHandler> (*this);
}

//==============================================================================
PresetDisplayButton::PresetDisplayButton()
{
    setTitle ("Preset");
}

PresetDisplayButton::~PresetDisplayButton() = default;

std::unique_ptr<juce::AccessibilityHandler> PresetDisplayButton::createAccessibilityHandler()
{
    return std::make_unique<PresetDisplayHandler> (*this);
}
} // namespace vesk::editor
