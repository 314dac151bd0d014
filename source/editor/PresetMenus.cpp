/*
 * Every item in the preset menus has an ID from its own numeric range: factory presets from 1,
 * fixed actions around 10000, and user preset, delete and render entries at separate bases. One
 * handler per menu can therefore decode which item was chosen from the ID alone. The top menu
 * either acts on the processor directly or opens a second menu or the save dialog, each of which
 * reports back through its own handler.
 */
#include "PluginEditor.h"

// The preset display's menus and the save dialog. Results arrive asynchronously, so every
// callback holds a safe pointer and does nothing once the editor is gone.

namespace
{
// These fixed IDs sit well above the factory preset IDs, which start at 1.
enum PresetMenuItem
{
    saveCurrentSettingsItem = 10001,
    loadUserPresetItem = 10002,
    deleteUserPresetItem = 10003,
    showUserPresetsFolderItem = 10004,
};

// Item ID = base + list index, so 20003 loads user preset 3 and 30003 deletes it. The handlers
// subtract the base and check the index against the current list.
constexpr int loadUserPresetBase = 20000;
constexpr int deleteUserPresetBase = 30000;
// "When rendering": one item per setting, in the order of renderOversamplingSettings.
constexpr int renderOversamplingBase = 40000;
// The handler tests this ID before the render range, which starts at 40000.
constexpr int matchLevelItem = 40100;

// All three menus share these options and appear against the preset button.
juce::PopupMenu::Options menuOptions (juce::Component& target)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&target)
        .withMinimumWidth (228)
        .withMaximumNumColumns (1)
        .withStandardItemHeight (23);
}

} // namespace

// A dismissed menu still calls back with 0, so each handler must ignore results outside its own
// range.
std::function<void (int)> VeskSchematicPluginAudioProcessorEditor::guardedMenuResult (void (VeskSchematicPluginAudioProcessorEditor::*handler) (int))
{
    juce::Component::SafePointer<VeskSchematicPluginAudioProcessorEditor> safeEditor (this);
    return [safeEditor, handler] (int result)
    {
        if (auto* editor = safeEditor.getComponent())
            (editor->*handler) (result);
    };
}

juce::PopupMenu VeskSchematicPluginAudioProcessorEditor::createPresetMenu() const
{
    // With no user presets, the Delete item is disabled and relabelled.
    const bool hasUserPresets = ! processorRef.userPresets.empty();

    juce::PopupMenu menu;
    menu.addItem (saveCurrentSettingsItem, "Save Current Settings...");
    menu.addItem (loadUserPresetItem, "Load User Preset...");
    menu.addItem (deleteUserPresetItem, hasUserPresets ? "Delete User Preset..." : "No User Presets Saved", hasUserPresets);
    menu.addItem (showUserPresetsFolderItem, "Show User Presets Folder");

    // An instance setting, not a preset value: it stays as programs and presets change.
    juce::PopupMenu whenRendering;
    const auto renderSetting = processorRef.getRenderOversampling();
    // The entry equal to the current setting gets a tick.
    for (size_t i = 0; i < renderOversamplingSettings.size(); ++i)
        whenRendering.addItem (renderOversamplingBase + (int) i, renderOversamplingName (renderOversamplingSettings[i]), true,
                               renderOversamplingSettings[i] == renderSetting);
    menu.addSubMenu ("When Rendering", whenRendering);
    // Also the instance's: a program recall keeps it, so programs compare at equal loudness.
    menu.addItem (matchLevelItem, "Match Level", true, processorRef.getMatchLevel());
    menu.addSeparator();

    // Factory IDs are offset by one because 0 is the dismissed-menu result. The current program is
    // ticked.
    for (int i = 0; i < numFactoryPresets; ++i)
        menu.addItem (i + 1, juce::String (factoryPresets[(size_t) i].name), true, i == processorRef.currentProgram);

    return menu;
}

juce::PopupMenu VeskSchematicPluginAudioProcessorEditor::createLoadUserPresetMenu() const
{
    juce::PopupMenu menu;

    // A disabled placeholder that cannot be chosen, so its ID never comes back as a result.
    if (processorRef.userPresets.empty())
        menu.addItem (loadUserPresetBase, "No User Presets Saved", false);

    for (size_t i = 0; i < processorRef.userPresets.size(); ++i)
        menu.addItem (loadUserPresetBase + (int) i, processorRef.userPresets[i].name);

    return menu;
}

juce::PopupMenu VeskSchematicPluginAudioProcessorEditor::createDeleteUserPresetMenu() const
{
    juce::PopupMenu menu;

    for (size_t i = 0; i < processorRef.userPresets.size(); ++i)
        menu.addItem (deleteUserPresetBase + (int) i, processorRef.userPresets[i].name);

    return menu;
}

void VeskSchematicPluginAudioProcessorEditor::showPresetMenu()
{
    createPresetMenu().showMenuAsync (menuOptions (presetButton), guardedMenuResult (&VeskSchematicPluginAudioProcessorEditor::handlePresetMenuResult));
}

void VeskSchematicPluginAudioProcessorEditor::showLoadUserPresetMenu()
{
    createLoadUserPresetMenu().showMenuAsync (menuOptions (presetButton), guardedMenuResult (&VeskSchematicPluginAudioProcessorEditor::handleLoadUserPresetMenuResult));
}

void VeskSchematicPluginAudioProcessorEditor::showDeleteUserPresetMenu()
{
    createDeleteUserPresetMenu().showMenuAsync (menuOptions (presetButton), guardedMenuResult (&VeskSchematicPluginAudioProcessorEditor::handleDeleteUserPresetMenuResult));
}

void VeskSchematicPluginAudioProcessorEditor::handlePresetMenuResult (int result)
{
    // Zero or below means the menu closed without a choice.
    if (result <= 0)
        return;

    switch (result)
    {
        case saveCurrentSettingsItem: showSaveUserPresetWindow(); return;
        case loadUserPresetItem: showLoadUserPresetMenu(); return;
        case deleteUserPresetItem: showDeleteUserPresetMenu(); return;
        case showUserPresetsFolderItem:
        {
            const auto folder = processorRef.getUserPresetsDirectory();
            // The folder is created first so that there is something to reveal.
            if (! folder.isDirectory())
                folder.createDirectory();
            folder.revealToUser();
            return;
        }
        default: break;
    }

    if (result == matchLevelItem)
    {
        // Match Level toggles on each choice.
        processorRef.setMatchLevel (! processorRef.getMatchLevel());
        return;
    }

    // For example, result 40002 gives setting 2, the third entry, but only if the list has more
    // than two entries.
    if (const auto setting = result - renderOversamplingBase; juce::isPositiveAndBelow (setting, (int) renderOversamplingSettings.size()))
    {
        processorRef.setRenderOversampling (renderOversamplingSettings[(size_t) setting]);
        return;
    }

    // For example, result 3 selects program 2.
    if (result >= 1 && result <= numFactoryPresets)
    {
        processorRef.setCurrentProgram (result - 1);
        updatePresetDisplay();
    }
}

void VeskSchematicPluginAudioProcessorEditor::handleLoadUserPresetMenuResult (int result)
{
    if (result < loadUserPresetBase)
        return;

    const int index = result - loadUserPresetBase;
    // The list may have changed since the menu was built, so the index is checked against the
    // current size.
    if (! juce::isPositiveAndBelow (index, (int) processorRef.userPresets.size()))
        return;

    processorRef.recallUserPreset (index);
    updatePresetDisplay();
}

void VeskSchematicPluginAudioProcessorEditor::handleDeleteUserPresetMenuResult (int result)
{
    if (result < deleteUserPresetBase)
        return;

    const int index = result - deleteUserPresetBase;
    // An error message appears only if the delete failed.
    if (juce::isPositiveAndBelow (index, (int) processorRef.userPresets.size()))
        showPresetFailure ("Preset Not Deleted", processorRef.deleteUserPreset (index));

    // The display is refreshed even when no preset was deleted.
    updatePresetDisplay();
}

void VeskSchematicPluginAudioProcessorEditor::handleSaveUserPresetResult (const juce::String& enteredName)
{
    // A name that is empty or only whitespace is saved as "User Preset".
    auto name = enteredName.trim();
    if (name.isEmpty())
        name = "User Preset";

    const auto stored = processorRef.storeUserPreset (name);
    // The display is refreshed before any failure alert is shown.
    updatePresetDisplay();
    showPresetFailure ("Preset Not Saved", stored);
}

void VeskSchematicPluginAudioProcessorEditor::showPresetFailure (const juce::String& title, const juce::Result& result)
{
    if (result.wasOk())
        return;

    // Without a modal loop, which a plug-in may not run: the callback returns at once.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (result.getErrorMessage())
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}

void VeskSchematicPluginAudioProcessorEditor::showSaveUserPresetWindow()
{
    // The final true passed to enterModalState deletes this dialog when it is dismissed, so this
    // new needs no delete of its own.
    auto* dialog = new juce::AlertWindow ("Save User Preset",
                                          "Name this preset. It will store the current control, oversampling, and power settings.",
                                          juce::MessageBoxIconType::NoIcon, nullptr);
    dialog->addTextEditor ("presetName", {}, "Preset name", false);
    // Save returns 1 and Cancel returns 0; Return and Escape press them.
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<VeskSchematicPluginAudioProcessorEditor> safeEditor (this);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);

    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeEditor, safeDialog] (int result)
    {
        // Only Save continues, and only if both the editor and the dialog still exist.
        if (result != 1 || safeEditor == nullptr || safeDialog == nullptr)
            return;

        juce::String name;
        // The field is looked up by the same name given to addTextEditor.
        if (auto* field = safeDialog->getTextEditor ("presetName"))
            name = field->getText();

        safeEditor->handleSaveUserPresetResult (name);
    }), true);
}
