/*
 * Tests for the plugin editor: its child layout at the three button sizes and at an odd host size,
 * compared against hand-worked bounds tables; size persistence once a tick count is reached; the
 * oversampling switch and the power button; the preset display and the preset menus; and painting,
 * from the faceplate cache down to single pixels. The remaining groups cover letterboxing, the
 * pilot lamp, faceplate geometry, snapshots and the preview command-line option. Most tests use
 * EditorFixture, which builds a processor and an editor over it in a clean home folder. They then
 * drive the editor by calling timerCallback, setSize, click triggers and menu-result handlers
 * directly instead of waiting for a running timer or a shown menu.
 */
#include "PluginEditor.h"
#include "editor/Artwork.h"
#include "editor/EditorLayout.h"
#include "editor/Faceplate.h"
#include "editor/PreviewRendering.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Editor = VeskSchematicPluginAudioProcessorEditor;

// Each test gets its own processor and editor. Because of the clean home base, no size file or
// user preset carries over from another test.
struct EditorFixture : testing::Test, testsupport::CleanHome
{

    // Declared before the editor, so it is built first and destroyed last; the editor holds a
    // reference to it for its whole life.
    VeskSchematicPluginAudioProcessor processor;
    // Held in a unique_ptr so a test can destroy the editor early while the processor lives on, as
    // the guarded menu-result test does.
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor);

    // Runs exactly ticksBeforeSizePersistence timer ticks by hand. After this, resizes are
    // remembered; one tick fewer leaves persistence unarmed.
    void armSizePersistence()
    {
        for (int i = 0; i < Editor::ticksBeforeSizePersistence; ++i)
            editor->timerCallback();
    }

    // The file the processor reports for the remembered size; tests read it to see what a resize
    // wrote.
    juce::File sizeFile() const { return processor.getEditorSizeFile(); }
};

//==============================================================================
// Layout

struct ChildBounds
{
    // Must equal the name at the same index in childrenByName; expectLayout asserts this before it
    // compares bounds.
    const char* child;
    juce::Rectangle<int> bounds;
};

// Order matters: expectLayout pairs this list with a table by index, so a new child must go in the
// same place in all four tables, and the count must stay 20.
std::vector<std::pair<const char*, juce::Component*>> childrenByName (Editor& e)
{
    return { { "sizeLabel", &e.sizeLabel }, { "sizeSmallButton", &e.sizeSmallButton },
             { "sizeMediumButton", &e.sizeMediumButton }, { "sizeLargeButton", &e.sizeLargeButton },
             { "presetButton", &e.presetButton }, { "websiteLink", &e.websiteLink },
             { "lowKnob", &e.lowKnob }, { "presenceKnob", &e.presenceKnob }, { "airKnob", &e.airKnob },
             { "optoKnob", &e.optoKnob }, { "speedKnob", &e.speedKnob }, { "driveKnob", &e.driveKnob },
             { "mixKnob", &e.mixKnob }, { "gainReductionMeter", &e.gainReductionMeter },
             { "powerButton", &e.powerButton }, { "inputKnob", &e.inputKnob }, { "outputKnob", &e.outputKnob },
             { "inputMeter", &e.inputMeter }, { "outputMeter", &e.outputMeter },
             { "oversamplingSwitch", &e.oversamplingSwitch } };
}

// The design table, as printed for the 1536 x 800 canvas.
const ChildBounds designTable[] = {
    { "sizeLabel", { 1306, 68, 70, 21 } }, { "sizeSmallButton", { 1273, 94, 40, 34 } },
    { "sizeMediumButton", { 1317, 94, 40, 34 } }, { "sizeLargeButton", { 1361, 94, 40, 34 } },
    { "presetButton", { 1334, 16, 178, 18 } }, // 16.5 rounds half to even at scale 1
    { "websiteLink", { 96, 50, 348, 96 } }, { "lowKnob", { 131, 233, 130, 130 } },
    { "presenceKnob", { 331, 233, 130, 130 } }, { "airKnob", { 531, 233, 130, 130 } },
    { "optoKnob", { 771, 233, 130, 130 } }, { "speedKnob", { 984, 233, 112, 112 } },
    { "driveKnob", { 984, 400, 112, 112 } }, { "mixKnob", { 1182, 233, 130, 130 } },
    { "gainReductionMeter", { 1344, 156, 126, 340 } }, { "powerButton", { 247, 647, 78, 74 } },
    { "inputKnob", { 106, 618, 102, 102 } }, { "outputKnob", { 1324, 618, 102, 102 } },
    { "inputMeter", { 364, 578, 258, 164 } }, { "outputMeter", { 908, 578, 258, 164 } },
    { "oversamplingSwitch", { 723, 625, 90, 90 } },
};

// The table at 1152 x 600 (scale 0.75), worked out by hand; halves go to the even neighbour.
const ChildBounds mediumTable[] = {
    { "sizeLabel", { 980, 51, 52, 16 } }, { "sizeSmallButton", { 955, 70, 30, 26 } },
    { "sizeMediumButton", { 988, 70, 30, 26 } }, { "sizeLargeButton", { 1021, 70, 30, 26 } },
    { "presetButton", { 1000, 12, 134, 14 } }, { "websiteLink", { 72, 38, 261, 72 } },
    { "lowKnob", { 98, 175, 98, 98 } }, { "presenceKnob", { 248, 175, 98, 98 } },
    { "airKnob", { 398, 175, 98, 98 } }, { "optoKnob", { 578, 175, 98, 98 } },
    { "speedKnob", { 738, 175, 84, 84 } }, { "driveKnob", { 738, 300, 84, 84 } },
    { "mixKnob", { 886, 175, 98, 98 } }, { "gainReductionMeter", { 1008, 117, 94, 255 } },
    { "powerButton", { 185, 485, 58, 56 } }, { "inputKnob", { 80, 464, 76, 76 } },
    { "outputKnob", { 993, 464, 76, 76 } }, { "inputMeter", { 273, 434, 194, 123 } },
    { "outputMeter", { 681, 434, 194, 123 } }, { "oversamplingSwitch", { 542, 469, 68, 68 } },
};

// The table at 960 x 500 (scale 0.625), worked out by hand.
const ChildBounds smallTable[] = {
    { "sizeLabel", { 816, 42, 44, 13 } }, { "sizeSmallButton", { 796, 59, 25, 21 } },
    { "sizeMediumButton", { 823, 59, 25, 21 } }, { "sizeLargeButton", { 851, 59, 25, 21 } },
    { "presetButton", { 834, 10, 111, 11 } }, { "websiteLink", { 60, 31, 218, 60 } },
    { "lowKnob", { 82, 146, 81, 81 } }, { "presenceKnob", { 207, 146, 81, 81 } },
    { "airKnob", { 332, 146, 81, 81 } }, { "optoKnob", { 482, 146, 81, 81 } },
    { "speedKnob", { 615, 146, 70, 70 } }, { "driveKnob", { 615, 250, 70, 70 } },
    { "mixKnob", { 739, 146, 81, 81 } }, { "gainReductionMeter", { 840, 98, 79, 212 } },
    { "powerButton", { 154, 404, 49, 46 } }, { "inputKnob", { 66, 386, 64, 64 } },
    { "outputKnob", { 828, 386, 64, 64 } }, { "inputMeter", { 228, 361, 161, 102 } },
    { "outputMeter", { 568, 361, 161, 102 } }, { "oversamplingSwitch", { 452, 391, 56, 56 } },
};

// The array-reference parameter only accepts a table of exactly 20 entries, so a table of the
// wrong length fails to compile. Each expected value is the design bounds times the scale, rounded
// half to even. For example, lowKnob at 0.75 gives x 131 × 0.75 = 98.25 → 98, y 233 × 0.75 =
// 174.75 → 175 and size 130 × 0.75 = 97.5 → 98.
void expectLayout (Editor& e, const ChildBounds (&table)[20])
{
    const auto children = childrenByName (e);
    for (size_t i = 0; i < children.size(); ++i)
    {
        // ASSERT returns from this function at the first name mismatch, since every later
        // comparison would pair the wrong child with the wrong row.
        ASSERT_STREQ (children[i].first, table[i].child);
        // Streams the child's name so a failure says which component moved.
        EXPECT_EQ (children[i].second->getBounds(), table[i].bounds) << table[i].child;
    }
}

// The expected toggle state of the small, medium and large size buttons.
struct SizeButtonsLit
{
    bool small, medium, large;
};

// Checks all three toggles, so a test also catches a button that stays lit when it should not.
void expectSizeButtons (Editor& e, SizeButtonsLit lit)
{
    EXPECT_EQ (e.sizeSmallButton.getToggleState(), lit.small);
    EXPECT_EQ (e.sizeMediumButton.getToggleState(), lit.medium);
    EXPECT_EQ (e.sizeLargeButton.getToggleState(), lit.large);
}

// In a clean home there is no size file, so the editor opens at the processor's default of 1536 x
// 800. That is scale 1, where the layout is the design table itself and the large button is lit.
TEST_F (EditorFixture, opensAtTheStoredSizeWithTheDesignLayout)
{
    EXPECT_EQ (editor->getWidth(), 1536);
    EXPECT_EQ (editor->getHeight(), 800);
    expectLayout (*editor, designTable);
    expectSizeButtons (*editor, { false, false, true });
}

// The lit button follows the current size, not the last button clicked: plain setSize calls are
// enough to move the highlight.
TEST_F (EditorFixture, theLayoutScalesAtTheMediumAndSmallSizes)
{
    // Scale 0.75 on both axes (1152 / 1536 = 600 / 800), so there is no letterbox offset.
    editor->setSize (1152, 600);
    expectLayout (*editor, mediumTable);
    expectSizeButtons (*editor, { false, true, false });

    // Scale 0.625 on both axes (960 / 1536 = 500 / 800).
    editor->setSize (960, 500);
    expectLayout (*editor, smallTable);
    expectSizeButtons (*editor, { true, false, false });
}

// The table at 1000 x 521: scale min(1000/1536, 521/800) = 0.6510417, offsets (0, 0.0833), in
// single precision; 96 x s = 62.5 and 400 x s + 0.0833 = 260.5 go to the even neighbour.
const ChildBounds oddTable[] = {
    { "sizeLabel", { 850, 44, 46, 14 } },
    { "sizeSmallButton", { 829, 61, 26, 22 } },
    { "sizeMediumButton", { 857, 61, 26, 22 } },
    { "sizeLargeButton", { 886, 61, 26, 22 } },
    { "presetButton", { 868, 11, 116, 12 } },
    { "websiteLink", { 62, 33, 227, 62 } },
    { "lowKnob", { 85, 152, 85, 85 } },
    { "presenceKnob", { 215, 152, 85, 85 } },
    { "airKnob", { 346, 152, 85, 85 } },
    { "optoKnob", { 502, 152, 85, 85 } },
    { "speedKnob", { 641, 152, 73, 73 } },
    { "driveKnob", { 641, 260, 73, 73 } },
    { "mixKnob", { 770, 152, 85, 85 } },
    { "gainReductionMeter", { 875, 102, 82, 221 } },
    { "powerButton", { 161, 421, 51, 48 } },
    { "inputKnob", { 69, 402, 66, 66 } },
    { "outputKnob", { 862, 402, 66, 66 } },
    { "inputMeter", { 237, 376, 168, 107 } },
    { "outputMeter", { 591, 376, 168, 107 } },
    { "oversamplingSwitch", { 471, 407, 59, 59 } },
};

// The host size is kept as given, not snapped to a button size. The scale is the smaller ratio,
// 1000 / 1536 ≈ 0.65104 against 521 / 800 ≈ 0.65125. For lowKnob that gives x = 131 × 0.65104 ≈
// 85.29 → 85 and y = 233 × 0.65104 + 0.0833 ≈ 151.77 → 152.
TEST_F (EditorFixture, anOddHostSizeScalesByTheSmallerRatioAndLightsNoButton)
{
    editor->setSize (1000, 521);
    ASSERT_EQ (editor->getWidth(), 1000);
    ASSERT_EQ (editor->getHeight(), 521);
    expectLayout (*editor, oddTable);
    // 1000 x 521 matches none of the three button sizes, so no button is lit.
    expectSizeButtons (*editor, { false, false, false });
}

//==============================================================================
// Size persistence

TEST_F (EditorFixture, resizesBeforeTheSixtiethTickAreNotRemembered)
{
    // Stops one tick short of arming, so the resize below falls in the window where sizes are not
    // remembered.
    for (int i = 0; i < Editor::ticksBeforeSizePersistence - 1; ++i)
        editor->timerCallback();

    // This resize happens while unarmed: the processor keeps its default size and no file is
    // written.
    editor->setSize (1152, 600);
    EXPECT_FALSE (editor->sizePersistenceArmed);
    EXPECT_EQ (processor.storedEditorWidth, 1536);
    EXPECT_EQ (processor.storedEditorHeight, 800);
    EXPECT_FALSE (sizeFile().exists());
}

// Once armed, every resize updates the processor's stored size and rewrites the size file as a
// small JSON object.
TEST_F (EditorFixture, onceArmedEveryResizeWritesTheSizeFile)
{
    armSizePersistence();
    ASSERT_TRUE (editor->sizePersistenceArmed);

    editor->setSize (1152, 600);
    EXPECT_EQ (processor.storedEditorWidth, 1152);
    EXPECT_EQ (processor.storedEditorHeight, 600);
    EXPECT_EQ (sizeFile().loadFileAsString(), "{\"width\": 1152, \"height\": 600}");

    // A later instance opens at the remembered size.
    VeskSchematicPluginAudioProcessor later;
    // A processor built afterwards in the same home reads the file when it is constructed and
    // reports the remembered size.
    EXPECT_EQ (later.storedEditorWidth, 1152);
    EXPECT_EQ (later.storedEditorHeight, 600);
}

// The clicks go medium, small, then large, so each one changes the size. After each, the test
// checks the editor size, the lit button and the rewritten file.
TEST_F (EditorFixture, theSizeButtonsSelectTheirSizes)
{
    armSizePersistence();

    // One row per button: the button to click, the size it must produce and which buttons must
    // then be lit.
    const struct
    {
        juce::TextButton* button;
        int width, height;
        SizeButtonsLit lit;
    } cases[] = { { &editor->sizeMediumButton, 1152, 600, { false, true, false } },
                  { &editor->sizeSmallButton, 960, 500, { true, false, false } },
                  { &editor->sizeLargeButton, 1536, 800, { false, false, true } } };

    for (const auto& c : cases)
    {
        // triggerClick in JUCE performs the click asynchronously.
        c.button->triggerClick();
        // Without draining the message queue here, the click would not yet have been handled and
        // the size would still be the previous one.
        testsupport::dispatchPendingMessages();

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        expectSizeButtons (*editor, c.lit);
        EXPECT_EQ (sizeFile().loadFileAsString(),
                   "{\"width\": " + juce::String (c.width) + ", \"height\": " + juce::String (c.height) + "}");
    }
}

//==============================================================================
// The oversampling switch

struct ValueChangeCounter : juce::AudioProcessorParameter::Listener
{
    // Every value change reported by the parameter, in order.
    std::vector<float> values;
    // Gesture notifications in order: true for a begin and false for an end.
    std::vector<bool> gestures;
    void parameterValueChanged (int, float value) override { values.push_back (value); }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }
};

// Models host automation: the parameter changes from outside the editor. One timer tick must move
// the switch and record the index, and the switch update must not send a second value back to the
// parameter.
TEST_F (EditorFixture, hostAutomationMovesTheSwitchWithinOneTickWithoutAnEcho)
{
    auto* parameter = processor.apvts.getParameter ("oversampling");
    ValueChangeCounter counter;
    parameter->addListener (&counter);

    // convertTo0to1 maps choice index 4 to the parameter's normalised range, as a host would send
    // it.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (4.0f));
    editor->timerCallback();

    EXPECT_EQ (editor->oversamplingSwitch.getValue(), 4.0);
    EXPECT_EQ (editor->lastOversamplingIndex, 4);
    // One entry is the host's own change; a second would mean the editor wrote the value back when
    // it moved the switch.
    EXPECT_EQ (counter.values.size(), 1u); // only the host's own change
    parameter->removeListener (&counter);
}

// A user turn of the switch: a drag start, a synchronous value change and a drag end. This must
// produce exactly one value, wrapped in a begin/end gesture pair.
TEST_F (EditorFixture, turningTheSwitchSendsTheChoiceInsideAGesture)
{
    auto* parameter = processor.apvts.getParameter ("oversampling");
    ValueChangeCounter counter;
    parameter->addListener (&counter);

    editor->oversamplingSwitch.onDragStart();
    editor->oversamplingSwitch.setValue (3.0, juce::sendNotificationSync);
    editor->oversamplingSwitch.onDragEnd();
    parameter->removeListener (&counter);

    ASSERT_EQ (counter.values.size(), 1u);
    EXPECT_FLOAT_EQ (counter.values.front(), parameter->convertTo0to1 (3.0f));
    EXPECT_EQ (counter.gestures, (std::vector<bool> { true, false }));
    // The raw value is the choice index itself, 3.0, not the normalised value.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("oversampling")->load(), 3.0f);
    EXPECT_EQ (editor->lastOversamplingIndex, 3);
}

// The power button is fully transparent but still clickable. The expected 0 after a single click
// relies on a fresh processor starting with power on.
TEST_F (EditorFixture, theInvisiblePowerButtonTogglesThePowerParameter)
{
    EXPECT_EQ (editor->powerButton.getAlpha(), 0.0f);
    editor->powerButton.triggerClick();
    // Drains the asynchronous click from triggerClick before checking the parameter.
    testsupport::dispatchPendingMessages();

    EXPECT_EQ (processor.apvts.getRawParameterValue ("power")->load(), 0.0f);
}

//==============================================================================
// The preset display

TEST_F (EditorFixture, thePresetDisplayShowsTheCurrentPresetInCapitals)
{
    // The default program's name, shown in capitals.
    EXPECT_EQ (editor->presetButton.getButtonText(), "DEFAULT HARDWARE FLAT");

    processor.setCurrentProgram (24);
    // A program changed from outside the editor reaches the display on the next timer tick.
    editor->timerCallback();
    EXPECT_EQ (editor->presetButton.getButtonText(), "MASTER LIFT");

    // The program is still 24 here, so showing "WARM BUS" means a user preset name takes priority
    // over the program name.
    processor.currentUserPresetName = "Warm Bus";
    editor->updatePresetDisplay();
    EXPECT_EQ (editor->presetButton.getButtonText(), "WARM BUS");

    processor.currentUserPresetName.clear();
    // Writing the field directly sets an index past the 33 programs the menu lists, which the
    // display reports as "NO PRESET".
    processor.currentProgram = 40;
    editor->updatePresetDisplay();
    EXPECT_EQ (editor->presetButton.getButtonText(), "NO PRESET");
}

//==============================================================================
// The preset menus

struct MenuItem
{
    // The menu item ID the handlers receive when the item is chosen.
    int id;
    juce::String text;
    bool enabled, ticked, separator;
};

// Uses MenuItemIterator's default, which does not descend into submenus, so a submenu counts as a
// single item of the menu it sits in.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator });
    }
    return items;
}

// The 40 top-level items are: four user-preset actions, the "When Rendering" submenu entry, "Match
// Level", a separator and the 33 factory programs.
TEST_F (EditorFixture, thePresetMenuWithoutUserPresets)
{
    processor.setCurrentProgram (4);
    const auto items = itemsOf (editor->createPresetMenu());
    ASSERT_EQ (items.size(), 4u + 1u + 1u + 1u + 33u);

    // The four action IDs are 10001 to 10004, above the program IDs so the two ranges never
    // collide.
    EXPECT_EQ (items[0].id, 10001);
    EXPECT_EQ (items[0].text, "Save Current Settings...");
    EXPECT_EQ (items[1].id, 10002);
    EXPECT_EQ (items[1].text, "Load User Preset...");
    EXPECT_EQ (items[2].id, 10003);
    // With no user presets, the third action is a disabled notice instead of a delete entry.
    EXPECT_EQ (items[2].text, "No User Presets Saved");
    EXPECT_FALSE (items[2].enabled);
    EXPECT_EQ (items[3].id, 10004);
    EXPECT_EQ (items[3].text, "Show User Presets Folder");
    EXPECT_EQ (items[4].text, "When Rendering");
    EXPECT_EQ (items[5].text, "Match Level");
    EXPECT_FALSE (items[5].ticked);
    EXPECT_TRUE (items[6].separator);

    for (int i = 0; i < 33; ++i)
    {
        // The offset of 7 skips the seven entries before the first program.
        const auto& item = items[(size_t) i + 7];
        // Program IDs are index + 1, so program 4 is item 5.
        EXPECT_EQ (item.id, i + 1);
        EXPECT_EQ (item.text, processor.getProgramName (i));
        EXPECT_TRUE (item.enabled);
        // Only the current program, set to 4 above, is ticked.
        EXPECT_EQ (item.ticked, i == 4) << i;
    }

    // With nothing saved, the load menu holds one disabled placeholder at the first load ID,
    // 20000.
    const auto load = itemsOf (editor->createLoadUserPresetMenu());
    ASSERT_EQ (load.size(), 1u);
    EXPECT_EQ (load[0].id, 20000);
    EXPECT_EQ (load[0].text, "No User Presets Saved");
    EXPECT_FALSE (load[0].enabled);
}

// With user presets present, the load menu uses IDs 20000 + index and the delete menu uses 30000 +
// index, in the order of processor.userPresets.
TEST_F (EditorFixture, theMenusListTheUserPresets)
{
    // Each user preset is a name plus a list of parameter ID and value pairs.
    processor.userPresets = { { "Warm Bus", { { "input", 1.0f } } }, { "Bright", { { "air", 3.0f } } } };

    const auto items = itemsOf (editor->createPresetMenu());
    // The disabled notice at index 2 becomes an enabled delete entry once presets exist.
    EXPECT_EQ (items[2].text, "Delete User Preset...");
    EXPECT_TRUE (items[2].enabled);

    const auto load = itemsOf (editor->createLoadUserPresetMenu());
    ASSERT_EQ (load.size(), 2u);
    EXPECT_EQ (load[0].id, 20000);
    EXPECT_EQ (load[0].text, "Warm Bus");
    EXPECT_EQ (load[1].id, 20001);
    EXPECT_TRUE (load[1].enabled);

    const auto remove = itemsOf (editor->createDeleteUserPresetMenu());
    ASSERT_EQ (remove.size(), 2u);
    EXPECT_EQ (remove[1].id, 30001);
    EXPECT_EQ (remove[1].text, "Bright");
}

// "When Rendering" in the preset menu: the three settings, the instance's own ticked; a choice
// sets it and leaves the program and the parameters alone.
TEST_F (EditorFixture, thePresetMenuOffersTheRenderFactor)
{
    // Returns the flattened items of the "When Rendering" submenu. It returns an empty list if the
    // entry is missing, so the size assertion below fails instead of reading past the end.
    const auto submenuOf = [] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "When Rendering" && it.getItem().subMenu != nullptr)
                return itemsOf (*it.getItem().subMenu);
        return std::vector<MenuItem> {};
    };

    // The three render settings with their menu IDs, 40000 to 40002, in menu order.
    const struct
    {
        int id;
        const char* text;
        RenderOversampling setting;
    } expected[] = { { 40000, "Same as playback", RenderOversampling::sameAsPlayback },
                     { 40001, "8x", RenderOversampling::x8 },
                     { 40002, "16x", RenderOversampling::x16 } };

    processor.setCurrentProgram (7);
    // The parameter state is captured as XML so the test can show at the end that no render choice
    // touched it.
    const auto before = processor.apvts.copyState().toXmlString();
    for (const auto& chosen : expected)
    {
        // After each choice, exactly the chosen entry must be ticked when the menu is rebuilt.
        editor->handlePresetMenuResult (chosen.id);
        EXPECT_EQ (processor.getRenderOversampling(), chosen.setting);

        const auto items = submenuOf (editor->createPresetMenu());
        ASSERT_EQ (items.size(), 3u);
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].id, expected[i].id);
            EXPECT_EQ (items[i].text, expected[i].text);
            EXPECT_TRUE (items[i].enabled);
            EXPECT_EQ (items[i].ticked, expected[i].id == chosen.id);
        }
    }
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);

    // 40003 lies past the three render IDs, so the setting stays at the last choice, x16.
    editor->handlePresetMenuResult (40003);
    EXPECT_EQ (processor.getRenderOversampling(), RenderOversampling::x16);
}

// "Match Level" beside it toggles the instance's switch, ticked while on, and leaves the
// program and the parameters alone.
TEST_F (EditorFixture, thePresetMenuTogglesMatchLevel)
{
    // Rebuilds the menu on each call, so the tick reflects the current switch. If the item is
    // missing it returns a default MenuItem, whose ID fails the check below.
    const auto matchItem = [this]
    {
        for (const auto& item : itemsOf (editor->createPresetMenu()))
            if (item.text == "Match Level")
                return item;
        return MenuItem {};
    };

    processor.setCurrentProgram (7);
    const auto before = processor.apvts.copyState().toXmlString();
    EXPECT_EQ (matchItem().id, 40100);
    EXPECT_TRUE (matchItem().enabled);
    // The switch starts off, so three presses give on, off, on.
    for (const bool expected : { true, false, true })
    {
        editor->handlePresetMenuResult (40100);
        EXPECT_EQ (processor.getMatchLevel(), expected);
        EXPECT_EQ (matchItem().ticked, expected);
    }
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

TEST_F (EditorFixture, menuResultsApplyTheirChoice)
{
    // ID 5 selects program 4, following the index + 1 numbering, and updates the display at once.
    editor->handlePresetMenuResult (5);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_EQ (editor->presetButton.getButtonText(), "ACOUSTIC LIFT");
    // The index 7 + 4 is the fifth program's entry, after the seven leading items.
    EXPECT_TRUE (itemsOf (editor->createPresetMenu())[7 + 4].ticked);

    // Each of these is outside every range the handler acts on: 0, a negative ID, 34 past the last
    // program, an ID between the program and action ranges, and 10005 past the four actions. None
    // may change the program.
    for (int ignored : { 0, -1, 34, 9999, 10005 })
        editor->handlePresetMenuResult (ignored);
    EXPECT_EQ (processor.getCurrentProgram(), 4);

    // A name that is only spaces is saved under "User Preset"; the new preset becomes current and
    // shows in capitals.
    editor->handleSaveUserPresetResult ("   ");
    ASSERT_EQ (processor.userPresets.size(), 1u);
    EXPECT_EQ (processor.userPresets[0].name, "User Preset");
    EXPECT_EQ (editor->presetButton.getButtonText(), "USER PRESET");

    // Surrounding spaces are trimmed before saving, so this becomes the second preset, "Warm Bus",
    // at index 1.
    editor->handleSaveUserPresetResult ("  Warm Bus ");
    EXPECT_EQ (editor->presetButton.getButtonText(), "WARM BUS");

    processor.setCurrentProgram (0);
    // 20001 loads the preset at index 1. The program stays 0, so loading a user preset leaves the
    // factory program unchanged.
    editor->handleLoadUserPresetMenuResult (20001);
    EXPECT_EQ (processor.currentUserPresetName, "Warm Bus");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // An index past the list and an ID below the load range are both ignored, so the current
    // preset is unchanged.
    editor->handleLoadUserPresetMenuResult (20007); // gone
    editor->handleLoadUserPresetMenuResult (19999);
    EXPECT_EQ (processor.currentUserPresetName, "Warm Bus");

    // 30001 deletes index 1, the current preset. The display then falls back to the current
    // program's name.
    editor->handleDeleteUserPresetMenuResult (30001);
    EXPECT_EQ (processor.userPresets.size(), 1u);
    EXPECT_EQ (editor->presetButton.getButtonText(), "DEFAULT HARDWARE FLAT");
}

// guardedMenuResult wraps a handler in a callable meant to outlive the editor, as a menu callback
// can. Once the editor is destroyed, calling it must do nothing: ID 5 would otherwise select
// program 4, and 30000 would delete the only preset.
TEST_F (EditorFixture, aMenuResultAfterTheEditorIsGoneDoesNothing)
{
    auto presetResult = editor->guardedMenuResult (&Editor::handlePresetMenuResult);
    auto deleteResult = editor->guardedMenuResult (&Editor::handleDeleteUserPresetMenuResult);
    processor.userPresets = { { "Warm Bus", { { "input", 1.0f } } } };

    editor.reset();
    presetResult (5);
    deleteResult (30000);

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.userPresets.size(), 1u);
}

//==============================================================================
// Painting

juce::Image paintEditor (Editor& e)
{
    // Starts from a cleared transparent image. paintEntireComponent draws the editor and all its
    // children.
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (image);
    e.paintEntireComponent (g, true);
    return image;
}

// ScopedArtworkOverride with an empty set switches painting to the drawn fallbacks for its scope.
// The checked pixel is at the horizontal centre, inside the plate.
TEST_F (EditorFixture, paintsWithAndWithoutArtwork)
{
    const auto withArtwork = paintEditor (*editor);
    EXPECT_EQ (withArtwork.getWidth(), 1536);

    vesk::editor::ScopedArtworkOverride noArtwork ({});
    const auto withoutArtwork = paintEditor (*editor);
    EXPECT_EQ (withoutArtwork.getHeight(), 800);
    // The drawn fallbacks still paint a plate and a rail.
    EXPECT_NE (withoutArtwork.getPixelAt (768, 300), juce::Colour (0xFF030404));
}

// The faceplate drawn straight through, the way the editor would without its cache.
void paintFaceplateDirectly (juce::Graphics& g, int width, int height, float pilotOpacity)
{
    // The fill comes before the transform, so it covers the whole area, letterbox bands included.
    g.fillAll (juce::Colour (0xFF030404));
    const auto mapping = vesk::editor::designMapping (width, height);
    // The scale is applied first, then the mapping's offsets are added in component pixels. A
    // design point p lands at p × scale + offset.
    g.addTransform (juce::AffineTransform::scale (mapping.scale).translated (mapping.offsetX, mapping.offsetY));
    vesk::editor::paintStaticFaceplate (g);
    vesk::editor::paintPilotLamp (g, pilotOpacity);
}

// Paints the direct faceplate into a new image of the given size.
juce::Image paintFaceplateDirectly (int width, int height, float pilotOpacity)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paintFaceplateDirectly (g, width, height, pilotOpacity);
    return image;
}

// Calls paint alone, not paintEntireComponent, so only the editor's own background, the cached
// faceplate, is drawn, without its children.
juce::Image paintFaceplateThroughEditor (Editor& e)
{
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (image);
    e.paint (g);
    return image;
}

// A component of width x height painted onto a display at `scale` device pixels per
// component pixel with its origin at device point `origin`, clipped to its bounds as the
// framework clips a component.
template <typename Paint>
juce::Image paintOnDevice (int width, int height, float scale, juce::Point<float> origin, Paint&& paint)
{
    // The image is big enough for the scaled component at its origin, rounded up, with two spare
    // pixels each way. For example, 961 × 1.25 = 1201.25 → 1202, plus 2 gives a width of 1204.
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) width * scale + origin.x) + 2,
                       (int) std::ceil ((float) height * scale + origin.y) + 2, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale).translated (origin));
    // The clip is given in component coordinates and is applied after the transform, so it lands
    // on the scaled, offset device rectangle.
    g.reduceClipRegion (0, 0, width, height);
    paint (g);
    return image;
}

// Images of different sizes never match. Otherwise every pixel must be exactly equal, with no
// tolerance.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST_F (EditorFixture, theCachedFaceplateEqualsDrawingItDirectly)
{
    // Sets the size and lamp level, paints once so the editor can build or refresh its cache, then
    // compares a second paint with the direct drawing. The lamp opacity comes from the same
    // pilotLampOpacity function.
    const auto check = [this] (int width, int height, float lamp)
    {
        editor->setSize (width, height);
        processor.lampLevel = lamp;
        paintFaceplateThroughEditor (*editor); // fills the cache
        const auto opacity = vesk::editor::pilotLampOpacity (processor.powerParam, lamp);
        EXPECT_TRUE (samePixels (paintFaceplateThroughEditor (*editor), paintFaceplateDirectly (width, height, opacity)))
            << width << " x " << height << ", lamp " << lamp;
    };

    check (1536, 800, 0.0f);
    check (1536, 800, 0.7f); // only the lamp changed
    check (960, 500, 0.3f);  // a new size renders a new cache

    vesk::editor::ScopedArtworkOverride noArtwork ({});
    check (960, 500, 0.3f); // other artwork renders a new cache
}

// FaceplatePainter may use its cache only when it can reproduce the direct paint exactly. The
// cases show this happens when the component covers whole device pixels from a whole-pixel origin,
// and not otherwise. In every case, cached or not, the output must equal the direct paint pixel
// for pixel.
TEST (FaceplatePainter, givesThePixelsOfADirectPaintAtEveryScaleAndOffset)
{
    const struct
    {
        int width, height;
        float scale;
        juce::Point<float> origin;
        bool cached; // whether the cache can reproduce the direct paint
    } cases[] = {
        { 1536, 800, 1.0f, {}, true },
        { 1536, 800, 1.25f, {}, true },           // 1920 x 1000 device pixels
        { 961, 501, 1.25f, {}, false },           // 1201.25 x 626.25: a part pixel at the edges
        { 960, 500, 1.5f, {}, true },             // 1440 x 750
        { 961, 501, 1.5f, {}, false },            // 1441.5 x 751.5
        { 960, 500, 2.0f, { 3.0f, 5.0f }, true }, // whole-pixel offset
        { 960, 500, 1.0f, { 0.5f, 0.25f }, false },
        { 960, 500, 1.25f, { 1.25f, 2.5f }, false }, // a component at (1, 2) in its window
    };

    // Loads the artwork before painting, as no editor has been built in this test.
    vesk::editor::ensureAssetsLoaded();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at " + juce::String (c.scale)
                      + ", origin " + c.origin.toString());
        // A fresh painter for each case, so a cache from the previous case cannot decide
        // paintedFromCache.
        vesk::editor::FaceplatePainter painter;
        const auto paint = [&] (juce::Graphics& g) { painter.paint (g, c.width, c.height, 0.6f); };

        paintOnDevice (c.width, c.height, c.scale, c.origin, paint); // fills any cache
        const auto painted = paintOnDevice (c.width, c.height, c.scale, c.origin, paint);
        // paintedFromCache reports whether the paint just made came from the cache.
        EXPECT_EQ (painter.paintedFromCache, c.cached);

        const auto direct = paintOnDevice (c.width, c.height, c.scale, c.origin, [&] (juce::Graphics& g)
                                           { paintFaceplateDirectly (g, c.width, c.height, 0.6f); });
        EXPECT_TRUE (samePixels (painted, direct));
    }
}

// 1200 x 800 has a different shape from the design, so the design is scaled by the smaller ratio
// and centred, with chassis-coloured bands filling the rest.
TEST_F (EditorFixture, anOddShapeIsLetterboxedWithChassisBlack)
{
    // setBounds is used here; the height assertion checks that the editor kept the odd shape
    // instead of adjusting it.
    editor->setBounds (0, 0, 1200, 800);
    ASSERT_EQ (editor->getHeight(), 800);

    juce::Image image (juce::Image::ARGB, 1200, 800, true);
    {
        juce::Graphics g (image);
        editor->paint (g);
    }

    // Scale 0.78125: the design is 625 high, with 87.5-pixel bands above and below.
    for (int y : { 0, 40, 86, 714, 799 })
        EXPECT_EQ (image.getPixelAt (600, y).getARGB(), 0xFF030404u) << y;
    // Row 300 falls inside the design area, so it must differ from the band colour.
    EXPECT_NE (image.getPixelAt (600, 300).getARGB(), 0xFF030404u);
}

TEST (PilotLamp, opacityFollowsPowerAndLight)
{
    std::atomic<float> powerOff { 0.0f }, powerOn { 1.0f };

    EXPECT_FLOAT_EQ (vesk::editor::pilotLampOpacity (&powerOff, 0.8f), 0.1f);
    EXPECT_FLOAT_EQ (vesk::editor::pilotLampOpacity (&powerOn, 0.0f), 0.42f);
    EXPECT_FLOAT_EQ (vesk::editor::pilotLampOpacity (&powerOn, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (vesk::editor::pilotLampOpacity (nullptr, 0.5f), 0.71f);
}

TEST (FaceplateGeometry, followsTheArtworkOrFallsBack)
{
    // Art sizes for the plate and the rail that share a width of 950.
    const juce::Image plate (juce::Image::ARGB, 950, 323, true), rail (juce::Image::ARGB, 950, 126, true);

    const auto withArt = vesk::editor::faceplateGeometry (plate, rail);
    // Both heights grow by the same factor: 513.4 / 323 ≈ 200.27 / 126 ≈ 1.5895.
    EXPECT_NEAR (withArt.plate.getHeight(), 513.4f, 1e-3f);
    EXPECT_NEAR (withArt.railY, 561.4f, 1e-3f);
    EXPECT_NEAR (withArt.railHeight, 200.27f, 1e-2f);
    // 763.67 is 2 past the rail's bottom edge, 561.4 + 200.27 = 761.67.
    EXPECT_NEAR (withArt.stripY, 763.67f, 1e-2f);

    // With empty images, the fixed fallback geometry is used, with exact values.
    const auto without = vesk::editor::faceplateGeometry ({}, {});
    EXPECT_EQ (without.plate, (juce::Rectangle<float> { 22, 53, 1492, 632 }));
    EXPECT_EQ (without.shadowHeight, 650.0f);
    EXPECT_EQ (without.railY, 570.0f);
    EXPECT_EQ (without.railHeight, 205.0f);
}

// writeComponentSnapshot must produce a PNG at the editor's size and replace any existing file,
// not append to it.
TEST_F (EditorFixture, theSnapshotHasTheEditorsSize)
{
    editor->setSize (1152, 600);
    const auto file = juce::File (testsupport::temporaryHome()).getChildFile ("shots/editor.png");

    ASSERT_TRUE (writeComponentSnapshot (*editor, file));
    ASSERT_TRUE (writeComponentSnapshot (*editor, file)); // replaces, does not append

    const auto image = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (image.getWidth(), 1152);
    EXPECT_EQ (image.getHeight(), 600);

    // The file's byte count is compared with one freshly encoded PNG of the same snapshot. A file
    // written twice by appending would be twice as long.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    juce::MemoryOutputStream single;
    juce::PNGImageFormat().writeImageToStream (
        editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), single);
    EXPECT_EQ (bytes.getSize(), single.getDataSize());
}

//==============================================================================
// The preview option

struct PreviewCase
{
    std::vector<const char*> arguments; // as the system hands them over: argv without the program
    const char* expectedPath;           // empty: no rendering
};

// Runs findsThePathOfTheFirstOption once for each PreviewCase listed below.
class PreviewOption : public testing::TestWithParam<PreviewCase> {};

// An expected path of "" stands for a default juce::File, whose full path name is empty.
TEST_P (PreviewOption, findsThePathOfTheFirstOption)
{
    juce::StringArray arguments;
    for (const auto* argument : GetParam().arguments)
        arguments.add (juce::CharPointer_UTF8 (argument));

    EXPECT_EQ (previewFileFromArguments (arguments).getFullPathName(), juce::String (GetParam().expectedPath))
        << arguments.joinIntoString (" | ");
}

// The cases show these rules: only the exact lower-case option is recognised, and the first one
// wins. A single pair of matching quotes, around the value or around the whole argument, is
// removed. Apostrophes inside a path are kept. A lone or unmatched quote, an empty value, a path
// split across two arguments, or no arguments at all give no file.
INSTANTIATE_TEST_SUITE_P (
    Arguments, PreviewOption,
    testing::Values (PreviewCase { { "--render-preview=/tmp/a.png" }, "/tmp/a.png" },
                     // The shell removed the quotes of --render-preview="/tmp/out dir/a.png".
                     PreviewCase { { "--render-preview=/tmp/out dir/editor L.png" }, "/tmp/out dir/editor L.png" },
                     // A launcher passed '--render-preview="/tmp/out dir/editor L.png"'.
                     PreviewCase { { "--render-preview=\"/tmp/out dir/editor L.png\"" }, "/tmp/out dir/editor L.png" },
                     PreviewCase { { "--render-preview='/tmp/out dir/a.png'" }, "/tmp/out dir/a.png" },
                     PreviewCase { { "\"--render-preview=/tmp/with space/b.png\"", "-x" }, "/tmp/with space/b.png" },
                     PreviewCase { { "--render-preview=/tmp/Bob's/c.png" }, "/tmp/Bob's/c.png" },
                     PreviewCase { { "-x", "--render-preview=/tmp/first.png", "--render-preview=/tmp/second.png" }, "/tmp/first.png" },
                     // Ambiguous: a stray quote, or the rest of a path split at a space.
                     PreviewCase { { "--render-preview=\"/tmp/out" , "dir/a.png\"" }, "" },
                     PreviewCase { { "--render-preview=/tmp/out", "dir/a.png" }, "" },
                     PreviewCase { { "--render-preview=/tmp/a\"b.png" }, "" },
                     PreviewCase { { "--render-preview=/tmp/a.png'" }, "" },
                     PreviewCase { { "--render-preview=\"\"" }, "" },
                     PreviewCase { { "--render-preview=" }, "" },
                     PreviewCase { { "--RENDER-PREVIEW=/tmp/a.png" }, "" },
                     PreviewCase { {}, "" }));

// A relative value becomes a file in the current working directory.
TEST (PreviewOption, aRelativePathIsResolvedAgainstTheWorkingFolder)
{
    EXPECT_EQ (previewFileFromArguments ({ "--render-preview=shot.png" }),
               juce::File::getCurrentWorkingDirectory().getChildFile ("shot.png"));
}
} // namespace
