/*
 * Turns the command line's state file, factory preset, user preset, render factor, level match and
 * parameter texts into changes on a processor. applySettings first checks everything: it loads and
 * checks the state block, resolves both preset names and checks that options needing the plug-in's
 * own processor class have one. It also parses every parameter text with readParameterText and
 * returns the first error before the processor is touched. Only then does it apply, in a fixed
 * order: state, render factor and level match, factory preset, user preset, then the parameter
 * values. Each applied step is recorded in AppliedSettings for the report.
 */
#include "ProcessorSetup.h"

#include "persistence/DocumentReading.h"
#include "persistence/NameFolding.h"
#include "PluginProcessor.h"
#include "persistence/StateBlock.h"
#include "persistence/StorageLocations.h"

namespace render
{
namespace
{
    // A linear search by paramID. Parameters without an ID are passed over, and nullptr means no
    // match.
    juce::AudioProcessorParameterWithID* findParameter (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (withId->paramID == id)
                    return withId;
        return nullptr;
    }

    // Used only to list the valid IDs in the unknown-parameter message.
    juce::String parameterIdList (juce::AudioProcessor& processor)
    {
        juce::StringArray ids;
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                ids.add (withId->paramID);
        return ids.joinIntoString (", ");
    }

    // A decimal number at the start of the text: sign, digits, fraction, exponent. Returns
    // the rest of the text, or false when the text does not start with a number.
    bool splitLeadingNumber (const juce::String& text, juce::String& rest)
    {
        // Example: "-3.5 dB" passes the sign, the digit 3, the point and the digit 5 (digits = 2),
        // and rest becomes "dB". A text of just "-" or "." counts no digits and fails.
        auto p = text.getCharPointer();
        if (*p == '+' || *p == '-')
            ++p;

        int digits = 0;
        while (p.isDigit())
        {
            ++p;
            ++digits;
        }
        if (*p == '.')
        {
            ++p;
            while (p.isDigit())
            {
                ++p;
                ++digits;
            }
        }
        // Digits on either side of the point count together, so both "5." and ".5" are numbers.
        if (digits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            // The exponent is taken only when a digit follows the optional sign. With "1e" or
            // "1e+", the "e..." stays in the rest and must then match the unit.
            auto exponent = p + 1;
            if (*exponent == '+' || *exponent == '-')
                ++exponent;
            if (exponent.isDigit())
            {
                p = exponent;
                while (p.isDigit())
                    ++p;
            }
        }

        // Trimming makes "3 dB" and "3dB" both leave "dB".
        rest = juce::String (p).trim();
        return true;
    }

    // The user preset with that name: the same letter case first, then any.
    int findUserPreset (const VeskSchematicPluginAudioProcessor& processor, const juce::String& name)
    {
        const auto& presets = processor.userPresets;
        // Two passes make an exact-case match win over an earlier match that differs only in case.
        // With presets "Lead" then "lead", asking for "lead" returns 1, not 0.
        for (const bool ignoringCase : { false, true })
            for (size_t i = 0; i < presets.size(); ++i)
                if (ignoringCase ? vesk::sameNameIgnoringCase (presets[i].name, name) : presets[i].name == name)
                    return (int) i;
        return -1;
    }

    juce::Result cannotRead (const juce::String& id, const juce::String& text, const juce::String& expected)
    {
        return juce::Result::fail ("parameter \"" + id + "\" cannot read \"" + text + "\": expected " + expected);
    }
} // namespace

// A text of digits only is a program index and never a name. Anything else is matched against the
// trimmed program names, ignoring case. The result is -1 when neither matches, e.g. "12" with 10
// programs.
int findFactoryPreset (juce::AudioProcessor& processor, const juce::String& nameOrNumber)
{
    const auto wanted = nameOrNumber.trim();
    const int count = processor.getNumPrograms();

    // Nine digits at most stay below the int maximum, so getIntValue cannot overflow. A ten-digit
    // text falls through to the name search.
    if (wanted.isNotEmpty() && wanted.length() <= 9 && wanted.containsOnly ("0123456789"))
    {
        const int index = wanted.getIntValue();
        return juce::isPositiveAndBelow (index, count) ? index : -1;
    }

    for (int i = 0; i < count; ++i)
        if (vesk::sameNameIgnoringCase (processor.getProgramName (i).trim(), wanted))
            return i;

    return -1;
}

// Converts a setting's text into the found parameter's normalised value by the parameter's kind:
// choice, bool, or number with an optional unit. `parameter` is assigned only when every check
// passes.
juce::Result readParameterText (juce::AudioProcessor& processor, const ParameterSetting& setting,
                                juce::AudioProcessorParameter*& parameter, float& normalisedValue)
{
    auto* found = findParameter (processor, setting.id);
    if (found == nullptr)
        return juce::Result::fail ("unknown parameter \"" + setting.id + "\"; the parameters are: " + parameterIdList (processor));

    const auto& text = setting.text;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (found))
    {
        // The choice's own texts, in any letter case.
        const int index = choice->choices.indexOf (text, true);
        if (index < 0)
            return cannotRead (setting.id, text, "one of " + choice->choices.joinIntoString (", "));
        // A spelling that differs only in case is swapped for the choice's own text before
        // conversion.
        normalisedValue = found->getValueForText (choice->choices[index]);
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (found) != nullptr)
    {
        // The comparisons ignore case. Any other text, including "2" or an empty one, fails.
        const juce::StringArray on { "on", "yes", "true", "1" };
        const juce::StringArray off { "off", "no", "false", "0" };
        if (! on.contains (text, true) && ! off.contains (text, true))
            return cannotRead (setting.id, text, "on or off");
        normalisedValue = on.contains (text, true) ? 1.0f : 0.0f;
    }
    else
    {
        // A number, optionally followed by the unit the parameter shows ("dB", "%").
        juce::String rest;
        const auto label = found->getLabel().trim();
        // What follows the number must be empty or equal the label, ignoring case. With label
        // "dB", "-6", "-6 dB" and "-6db" pass, while "-6 %" fails. Without a label, any trailing
        // text fails. The whole text, unit included, then goes to the parameter's own conversion.
        if (! splitLeadingNumber (text, rest) || (rest.isNotEmpty() && ! rest.equalsIgnoreCase (label)))
            return cannotRead (setting.id, text, label.isEmpty() ? "a number" : "a number, optionally followed by " + label);
        normalisedValue = found->getValueForText (text);
    }

    // Catches a NaN or infinite result from the conversion.
    if (! std::isfinite (normalisedValue))
        return cannotRead (setting.id, text, "a finite number");

    parameter = found;
    return juce::Result::ok();
}

// Checks the framing without applying anything. The first four bytes, read little-endian, must be
// the magic number, and the next four hold the length of the UTF-8 XML after the header. That
// XML's root must be PARAMETERS.
juce::Result checkStateBlock (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    // Using <= demands at least one byte past the header, so a header-only file fails.
    if (size <= (size_t) stateBlock::headerSize || juce::ByteOrder::littleEndianInt (data) != stateBlock::magicNumber)
        return juce::Result::fail ("it does not start like a plug-in state block");

    const auto length = static_cast<size_t> (juce::ByteOrder::littleEndianInt (data + 4));
    // The length may fall short of the rest of the file, and trailing bytes are ignored, but it
    // may not be zero or longer. The subtraction cannot wrap, because size > headerSize is already
    // known.
    if (length == 0 || length > size - (size_t) stateBlock::headerSize)
        return juce::Result::fail ("its length field does not match the file");

    const auto xml = documentReading::parseXml (documentReading::textFromUtf8 (data + stateBlock::headerSize, length));
    if (xml == nullptr)
        return juce::Result::fail ("it holds no readable XML");
    if (! xml->hasTagName ("PARAMETERS"))
        return juce::Result::fail ("it holds <" + xml->getTagName() + ">, not a Vesk Q84D state");

    return juce::Result::ok();
}

juce::Result applySettings (juce::AudioProcessor& processor, const Options& options, AppliedSettings& applied)
{
    // Everything is checked first, so a bad setting changes nothing.
    juce::MemoryBlock state;
    // A default File means no state file was given.
    if (options.stateFile != juce::File())
    {
        const auto name = "state file \"" + options.stateFile.getFullPathName() + "\"";
        if (! options.stateFile.existsAsFile())
            return juce::Result::fail ("cannot read " + name + ": no such file");
        if (! options.stateFile.loadFileAsData (state))
            return juce::Result::fail ("cannot read " + name);
        if (auto check = checkStateBlock (state); check.failed())
            return juce::Result::fail (name + " is not a state block: " + check.getErrorMessage());
    }

    int preset = -1;
    if (options.preset.isNotEmpty())
    {
        preset = findFactoryPreset (processor, options.preset);
        if (preset < 0)
            return juce::Result::fail ("unknown preset \"" + options.preset + "\"; --list-presets shows the "
                                       + juce::String (processor.getNumPrograms()) + " factory presets");
    }

    int userPreset = -1;
    // This is nullptr for any other processor. The user preset, render factor and level match need
    // its members.
    auto* plugin = dynamic_cast<VeskSchematicPluginAudioProcessor*> (&processor);
    if (options.userPreset.isNotEmpty())
    {
        if (plugin == nullptr)
            return juce::Result::fail ("this processor keeps no user presets");

        userPreset = findUserPreset (*plugin, options.userPreset);
        if (userPreset < 0)
        {
            juce::StringArray names;
            for (const auto& stored : plugin->userPresets)
                names.add (stored.name);
            // When nothing is stored, the message names the file the presets were looked for in.
            const auto file = plugin->getUserPresetsDirectory().getChildFile (storageLocations::userPresetsFileName).getFullPathName();
            return juce::Result::fail ("unknown user preset \"" + options.userPreset + "\"; "
                                       + (names.isEmpty() ? "no user presets are stored in \"" + file + "\""
                                                          : "the user presets are: " + names.joinIntoString (", ")));
        }
    }

    // Checking here is what lets the later plugin-> calls run only when plugin is non-null.
    if (options.renderOversampling.has_value() && plugin == nullptr)
        return juce::Result::fail ("this processor has no render factor");
    if (options.matchLevel.has_value() && plugin == nullptr)
        return juce::Result::fail ("this processor has no level match");

    struct Change
    {
        juce::AudioProcessorParameter* parameter;
        float value;
        juce::String id;
    };
    // Every text is parsed before anything is applied, so a bad one returns its error with the
    // processor unchanged.
    std::vector<Change> changes;
    for (const auto& setting : options.settings)
    {
        Change change { nullptr, 0.0f, setting.id };
        if (auto read = readParameterText (processor, setting, change.parameter, change.value); read.failed())
            return read;
        changes.push_back (change);
    }

    // The state comes first, so the presets and parameter values applied after it override what it
    // holds.
    if (state.getSize() > 0)
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    // After the state, whose own setting it replaces.
    if (options.renderOversampling.has_value())
        plugin->setRenderOversampling (*options.renderOversampling);
    if (options.matchLevel.has_value())
        plugin->setMatchLevel (*options.matchLevel);

    // The factory preset comes before the user preset, and both before the parameter changes, so
    // explicit settings win over both presets.
    if (preset >= 0)
    {
        processor.setCurrentProgram (preset);
        applied.presetName = processor.getProgramName (preset);
    }

    if (userPreset >= 0)
    {
        plugin->recallUserPreset (userPreset);
        // The report takes the name the processor records after recalling, not the typed text.
        applied.userPresetName = plugin->currentUserPresetName;
    }

    for (const auto& change : changes)
    {
        // The change is bracketed as a gesture, as a host's automation would be.
        change.parameter->beginChangeGesture();
        change.parameter->setValueNotifyingHost (change.value);
        change.parameter->endChangeGesture();
        const auto label = change.parameter->getLabel();
        // The text is read back after setting, so the report shows the parameter's own formatting.
        // The label is appended unless it is empty or "%".
        applied.changes.add (change.id + " = " + change.parameter->getCurrentValueAsText()
                             + (label.isEmpty() || label == "%" ? "" : " " + label));
    }

    return juce::Result::ok();
}
} // namespace render
