/*
 * Drives the plugin editor the way a screen reader, a keyboard user and a host see it. It checks
 * each control's accessibility title, value text, actions and key handling against the parameter
 * behind it. The fixture builds a processor and an editor, shows the editor in a native window so
 * the framework hands out accessibility handlers, and offers helpers to set a parameter by plain
 * value and read it back. Tests set a parameter, call the editor's timerCallback so timer-driven
 * controls catch up, then query the control. A HostRecorder attached around an interaction
 * captures the normalised values and gesture flags a host would receive, and queued messages are
 * pumped where an action lands later.
 */
#include "PluginEditor.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace
{
using Editor = VeskSchematicPluginAudioProcessorEditor;

// The framework hands accessibility handlers only to components inside a native window,
// so the editor goes on the (virtual) desktop, as a host would show it. (A bare X server
// without a window manager lacks atoms the framework needs: hence the window manager.)
struct AccessibilityFixture : testing::Test, testsupport::CleanHome
{
    // Declared before the editor because members are built in declaration order and destroyed in
    // reverse. The processor therefore exists while the editor is made from it, and it outlives
    // the editor.
    VeskSchematicPluginAudioProcessor processor;
    // Created together with the fixture object, before SetUp runs; SetUp only puts it on the
    // desktop.
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor);

    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body, so without a display each test fails
        // here with this hint rather than later on a missing peer or handler.
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "these tests need an X display: run them through with-window-manager.sh";
        // No style flags are passed; the call is only there to get a native peer, without which
        // the handler lookups would come back empty.
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_NE (editor->getPeer(), nullptr);
    }

    // Throws instead of returning null. GoogleTest reports an exception escaping a test body as a
    // failure, and the message names the component, so a missing handler never leads to a null
    // dereference.
    juce::AccessibilityHandler& handlerOf (juce::Component& component)
    {
        auto* handler = component.getAccessibilityHandler();
        if (handler == nullptr)
            throw std::runtime_error ("no accessibility handler for " + component.getName().toStdString());
        return *handler;
    }

    // Falls back to a fixed marker text, so a control without a value interface shows up as a
    // readable EXPECT_EQ mismatch instead of a crash.
    juce::String valueTextOf (juce::Component& component)
    {
        auto* value = handlerOf (component).getValueInterface();
        return value != nullptr ? value->getCurrentValueAsString() : juce::String ("(no value)");
    }

    // Fails the test when setParameterFromPlainValue returns false.
    void setPlain (const char* id, float plain) { ASSERT_TRUE (setParameterFromPlainValue (processor.apvts, id, plain)); }
    // getRawParameterValue holds the unnormalised value, so results compare in parameter units
    // such as dB or the oversampling index.
    float plainValueOf (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
};

// Records what the host would receive from a parameter.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    // Every value the host would be told, normalised to 0..1, in arrival order; the index is
    // ignored since each recorder here listens to a single parameter.
    std::vector<float> values;
    // Holds true for each gesture begin and false for each end, in order, so one correctly wrapped
    // change reads { true, false }.
    std::vector<bool> gestures;
    void parameterValueChanged (int, float value) override { values.push_back (value); }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }
};

//==============================================================================
// Names and values as the host shows them

struct AnnouncedControl
{
    // Captureless lambdas in the table convert to this plain function pointer, letting a constant
    // array pick a member of an editor that only exists once a test runs.
    juce::Component* (*control) (Editor&);
    const char* id;
    // Value set on the parameter before the texts are read, in parameter units.
    float plain;
    const char* title;
    // Expected announced value text, unit included.
    const char* valueText;
};

// Texts as the host's generic controls show them: the parameter text and its unit.
const AnnouncedControl announcedControls[] = {
    { [] (Editor& e) -> juce::Component* { return &e.inputKnob; }, "input", -3.25f, "Input", "-3.25 dB" },
    { [] (Editor& e) -> juce::Component* { return &e.driveKnob; }, "drive", 0.5f, "Lamp Drive", "50%" },
    { [] (Editor& e) -> juce::Component* { return &e.lowKnob; }, "low", 1.5f, "Low Cell", "1.50 dB" },
    { [] (Editor& e) -> juce::Component* { return &e.presenceKnob; }, "presence", -12.0f, "Mid Cell", "-12.00 dB" },
    { [] (Editor& e) -> juce::Component* { return &e.airKnob; }, "air", 12.0f, "HF Cell", "12.00 dB" },
    { [] (Editor& e) -> juce::Component* { return &e.optoKnob; }, "opto", 0.125f, "LDR Depth", "12%" },
    { [] (Editor& e) -> juce::Component* { return &e.speedKnob; }, "speed", 1.0f, "Thermal", "100%" },
    { [] (Editor& e) -> juce::Component* { return &e.mixKnob; }, "mix", 0.0f, "Mix", "0%" },
    // Stored 9.98 dB below what the user sees.
    { [] (Editor& e) -> juce::Component* { return &e.outputKnob; }, "output", -8.48f, "Output", "1.50 dB" },
    { [] (Editor& e) -> juce::Component* { return &e.oversamplingSwitch; }, "oversampling", 2.0f, "Oversampling", "4x" },
    { [] (Editor& e) -> juce::Component* { return &e.oversamplingSwitch; }, "oversampling", 4.0f, "Oversampling", "16x" },
    { [] (Editor& e) -> juce::Component* { return &e.powerButton; }, "power", 1.0f, "Power", "On" },
    { [] (Editor& e) -> juce::Component* { return &e.powerButton; }, "power", 0.0f, "Power", "Off" },
};

// Controls listed twice with different values (the oversampling switch and the power button) show
// that the text follows the parameter rather than staying fixed. SCOPED_TRACE tags any failure
// with the row's id and value.
TEST_F (AccessibilityFixture, everyControlAnnouncesItsParameterAsTheHostShowsIt)
{
    for (const auto& row : announcedControls)
    {
        SCOPED_TRACE (row.id + std::string (" = ") + std::to_string (row.plain));
        setPlain (row.id, row.plain);
        editor->timerCallback(); // the oversampling switch follows its parameter on the timer

        auto& control = *row.control (*editor);
        EXPECT_EQ (handlerOf (control).getTitle(), row.title);
        EXPECT_EQ (valueTextOf (control), row.valueText);
        // Every listed control must take keyboard focus so it can be reached without a mouse.
        EXPECT_TRUE (control.getWantsKeyboardFocus());
    }
}

TEST_F (AccessibilityFixture, theUnlabelledButtonsSayWhatTheyDo)
{
    // updatePresetDisplay is called directly after switching to program 7, so the button's value
    // text is current before it is read.
    processor.setCurrentProgram (7);
    editor->updatePresetDisplay();

    EXPECT_EQ (handlerOf (editor->presetButton).getTitle(), "Preset");
    EXPECT_EQ (valueTextOf (editor->presetButton), "TAPE KISS");
    EXPECT_EQ (handlerOf (editor->presetButton).getHelp(), "Factory and user presets");
    EXPECT_TRUE (handlerOf (editor->presetButton).getActions().contains (juce::AccessibilityActionType::press));

    // The three sizes keep one aspect ratio. Medium is small times 1.2 (960 → 1152, 500 → 600),
    // and large is small times 1.6 (960 → 1536, 500 → 800).
    const std::tuple<juce::Button*, const char*, const char*> sizeButtons[] = {
        { &editor->sizeSmallButton, "Small editor size", "960 by 500 pixels" },
        { &editor->sizeMediumButton, "Medium editor size", "1152 by 600 pixels" },
        { &editor->sizeLargeButton, "Large editor size", "1536 by 800 pixels" },
    };
    for (const auto& [button, title, description] : sizeButtons)
    {
        EXPECT_EQ (handlerOf (*button).getTitle(), title);
        EXPECT_EQ (handlerOf (*button).getDescription(), description);
    }

    // Only the opening word is pinned, leaving the rest of the link's title free.
    EXPECT_TRUE (handlerOf (editor->websiteLink).getTitle().startsWith ("Open "));

    // The press action works like a click: M selects the medium size.
    ASSERT_TRUE (handlerOf (editor->sizeMediumButton).getActions().invoke (juce::AccessibilityActionType::press));
    // Bounds are read only after queued messages are dispatched, so the check holds whether the
    // press resizes at once or posts the resize.
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (editor->getBounds().getWidth(), 1152);
    EXPECT_EQ (editor->getBounds().getHeight(), 600);
}

//==============================================================================
// Keyboard and assistive control

struct KeyboardCase
{
    juce::Slider* (*knob) (Editor&);
    const char* id;
    float start;
    int key;
    float expected;
};

// One step is 1 % of the range, a page ten steps, a switch moves by whole positions.
const KeyboardCase keyboardCases[] = {
    { [] (Editor& e) -> juce::Slider* { return &e.lowKnob; }, "low", 0.0f, juce::KeyPress::upKey, 0.24f },
    { [] (Editor& e) -> juce::Slider* { return &e.lowKnob; }, "low", 0.0f, juce::KeyPress::pageDownKey, -2.4f },
    { [] (Editor& e) -> juce::Slider* { return &e.driveKnob; }, "drive", 0.5f, juce::KeyPress::leftKey, 0.49f },
    { [] (Editor& e) -> juce::Slider* { return &e.inputKnob; }, "input", 17.9f, juce::KeyPress::rightKey, 18.0f },
    { [] (Editor& e) -> juce::Slider* { return &e.mixKnob; }, "mix", 0.5f, juce::KeyPress::homeKey, 0.0f },
    { [] (Editor& e) -> juce::Slider* { return &e.outputKnob; }, "output", -9.98f, juce::KeyPress::endKey, 8.02f },
    { [] (Editor& e) -> juce::Slider* { return &e.oversamplingSwitch; }, "oversampling", 2.0f, juce::KeyPress::upKey, 3.0f },
    { [] (Editor& e) -> juce::Slider* { return &e.oversamplingSwitch; }, "oversampling", 1.0f, juce::KeyPress::downKey, 0.0f },
};

// Each row syncs the control to a start value, then listens only around the key press, so the
// recorder sees one value change inside exactly one gesture begin and end. Steps follow the range:
// low spans -12 to 12, so Up from 0 gives 0.24 and Page Down, ten steps, gives -2.4. Output starts
// at stored -9.98, shown as 0 dB, and End takes it to stored 8.02, shown as 18 dB.
TEST_F (AccessibilityFixture, theKnobsAndSwitchesTurnFromTheKeyboardInsideAGesture)
{
    for (const auto& row : keyboardCases)
    {
        SCOPED_TRACE (row.id + std::string (" key ") + std::to_string (row.key));
        setPlain (row.id, row.start);
        // The switch rows need this so the control holds the start index before the key moves it.
        editor->timerCallback();

        auto* parameter = processor.apvts.getParameter (row.id);
        HostRecorder host;
        parameter->addListener (&host);
        // keyPressed must also report the key as handled.
        EXPECT_TRUE (row.knob (*editor)->keyPressed (juce::KeyPress (row.key)));
        parameter->removeListener (&host);

        EXPECT_NEAR (plainValueOf (row.id), row.expected, 1.0e-4f);
        EXPECT_EQ (host.values.size(), 1u);
        EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));
    }

    // Keys the knob does not handle, such as a plain letter or an arrow with the command modifier,
    // return false so they stay available to other handlers.
    EXPECT_FALSE (editor->lowKnob.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (editor->lowKnob.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::commandModifier, 0)));
}

// The power starts on. Return turns it off, and the accessibility toggle action turns it back on,
// each checked after queued messages are dispatched.
TEST_F (AccessibilityFixture, returnSwitchesThePowerFromTheKeyboard)
{
    ASSERT_EQ (plainValueOf ("power"), 1.0f);
    // Called through a Component reference, the way the framework's key dispatch reaches the
    // control.
    auto& power = static_cast<juce::Component&> (editor->powerButton);
    EXPECT_TRUE (power.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (plainValueOf ("power"), 0.0f);

    ASSERT_TRUE (handlerOf (editor->powerButton).getActions().invoke (juce::AccessibilityActionType::toggle));
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (plainValueOf ("power"), 1.0f);
}

// A value set through the value interface counts as one edit, so the recorder must see a single
// begin/end pair. Text goes through the parameter's own parsing: "8x" lands on index 3. The output
// knob shows 9.98 dB above what it stores, so "-3.5 dB" is stored as -3.5 - 9.98 = -13.48.
TEST_F (AccessibilityFixture, aScreenReaderSetsValuesByTextAndByNumberInsideAGesture)
{
    auto* oversampling = processor.apvts.getParameter ("oversampling");
    HostRecorder host;
    oversampling->addListener (&host);
    handlerOf (editor->oversamplingSwitch).getValueInterface()->setValueAsString ("8x");
    oversampling->removeListener (&host);

    EXPECT_EQ (plainValueOf ("oversampling"), 3.0f);
    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));

    auto* lowValue = handlerOf (editor->lowKnob).getValueInterface();
    lowValue->setValueAsString ("-4.5 dB");
    EXPECT_FLOAT_EQ (plainValueOf ("low"), -4.5f);

    // setValue takes a value in the range reported below, dB here, not a normalised 0..1 value.
    lowValue->setValue (2.0);
    EXPECT_FLOAT_EQ (plainValueOf ("low"), 2.0f);
    EXPECT_EQ (lowValue->getRange().getMinimumValue(), -12.0);
    EXPECT_EQ (lowValue->getRange().getMaximumValue(), 12.0);
    // The interval is 1 % of the 24 dB span, the same size as one keyboard step.
    EXPECT_NEAR (lowValue->getRange().getInterval(), 0.24, 1.0e-9);

    auto* outputValue = handlerOf (editor->outputKnob).getValueInterface();
    outputValue->setValueAsString ("-3.5 dB");
    EXPECT_NEAR (plainValueOf ("output"), -13.48f, 1.0e-4f);
}
} // namespace
