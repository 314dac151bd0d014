/*
 * Runs the analyzer: after the help, version, completion and preset-list shortcuts, it measures
 * either one setting or every factory program. Each run first registers its inputs and outputs
 * with tools::OutputFiles and checks them before any measuring starts. It then writes each image
 * or JSON document through that same object, and calls publish only after every write has
 * succeeded. Any failure returns at once through fail, so publish is never reached after one.
 * measureSetting is the step both modes share: a fresh processor, the settings applied, the
 * heading named, everything measured.
 */
#include "AnalyzeCommand.h"

#include "AudioFiles.h"
#include "MeasurementJson.h"
#include "Measurements.h"
#include "ProcessorSetup.h"
#include "SheetDrawing.h"

namespace analyze
{
namespace
{
    // The input level whose response curve goes into the index. It is compared with == against
    // curve.inputDb, so it must equal a measured level exactly; with no match the entry keeps the
    // empty response it was built with.
    constexpr double indexLevelDb = -18.0;

    // Prints the message to stderr behind the program's name. It returns the general failure
    // status unless the caller passes another, as runCommandLine does for a command line that
    // cannot be read.
    int fail (render::Console& console, const juce::String& message, int status = render::failure)
    {
        console.err << "vesk-q84d-analyze: " << message << std::endl;
        return status;
    }

    // versionText ends in a newline; trimming it lets the version sit in a sheet heading and in a
    // JSON "tool" property.
    juce::String toolVersion() { return versionText().trim(); }

    // The title names what was set: the preset, then every --set.
    juce::String titleFor (const render::Options& settings, const render::AppliedSettings& applied)
    {
        // The parts follow the order in which the settings are applied: state file, factory
        // preset, user preset, each change, then the rendering oversampling and match-level
        // overrides. With none of them the title reads "default settings".
        juce::StringArray parts;
        if (settings.stateFile != juce::File())
            parts.add ("state " + settings.stateFile.getFileName());
        if (applied.presetName.isNotEmpty())
            parts.add (applied.presetName);
        if (applied.userPresetName.isNotEmpty())
            parts.add (applied.userPresetName + " (user preset)");
        parts.addArray (applied.changes);
        if (settings.renderOversampling.has_value())
            parts.add (juce::String ("when rendering ") + renderOversamplingWord (*settings.renderOversampling));
        if (settings.matchLevel.has_value())
            parts.add (juce::String ("match level ") + (*settings.matchLevel ? "on" : "off"));
        return parts.isEmpty() ? juce::String ("default settings") : parts.joinIntoString (", ");
    }

    // Only parameters with an ID are listed. Each one gives "id text" to the sheet's settings
    // line, joined by a comma and two spaces, and an id-to-text property to the JSON object. The
    // unit label follows after a space unless it is empty or "%".
    void describeParameters (juce::AudioProcessor& processor, juce::String& line, juce::var& json)
    {
        juce::StringArray texts;
        // Handed to the var on the last line, which keeps the object alive by reference count once
        // this function returns.
        auto* values = new juce::DynamicObject();
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            {
                const auto label = parameter->getLabel();
                const auto text = parameter->getCurrentValueAsText() + (label.isEmpty() || label == "%" ? "" : " " + label);
                texts.add (withId->paramID + " " + text);
                values->setProperty (withId->paramID, text);
            }
        line = texts.joinIntoString (",  ");
        json = juce::var (values);
    }

    // The image is captured by value, so the writer can still run once this function has returned.
    // A failed PNG encoding becomes a failed Result rather than a stream left half written.
    tools::OutputFiles::ContentWriter png (const juce::Image& image)
    {
        return [image] (std::unique_ptr<juce::OutputStream>& stream)
        {
            if (! juce::PNGImageFormat().writeImageToStream (image, *stream))
                return juce::Result::fail ("the image could not be encoded");
            return juce::Result::ok();
        };
    }

    // The trailing newline makes the file end with a line break.
    tools::OutputFiles::ContentWriter json (const juce::var& document)
    {
        return tools::OutputFiles::text (juce::JSON::toString (document) + "\n");
    }

    // Everything one setting yields: the heading drawn on its sheet, its parameter texts as a JSON
    // object, and its measurements.
    struct MeasuredSetting
    {
        SheetHeading heading;
        juce::var parameters;
        Measurements measurements;
    };

    // Each call creates its own processor, so in the atlas no program inherits the previous one's
    // state. It fails when the processor cannot be created or a setting cannot be applied. The
    // title is set before measureAll because the progress callback prints it with each stage.
    juce::Result measureSetting (const render::Options& settings, const juce::String& progressPrefix, render::Console& console,
                                 MeasuredSetting& measured)
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        if (processor == nullptr)
            return juce::Result::fail ("the plug-in could not be created");

        render::AppliedSettings applied;
        if (auto result = render::applySettings (*processor, settings, applied); result.failed())
            return result;

        measured.heading.title = titleFor (settings, applied);
        measured.heading.version = toolVersion();
        describeParameters (*processor, measured.heading.settings, measured.parameters);

        return measureAll (*processor, measured.measurements, [&] (const juce::String& stage)
                           { console.err << progressPrefix << measured.heading.title << ": " << stage << std::endl; });
    }

    // The state file is registered as an input so that check can refuse an output that would
    // overwrite it. Only the outputs actually given are registered; parseCommandLine has already
    // refused a run with neither --out nor --json. Checking comes before the measuring, so a bad
    // path fails at once rather than after the whole measurement.
    int runSingle (const Options& options, render::Console& console)
    {
        tools::OutputFiles outputs;
        if (options.settings.stateFile != juce::File())
            outputs.addInput (options.settings.stateFile);
        if (options.sheet != juce::File())
            outputs.addOutput (options.sheet, "--out");
        if (options.json != juce::File())
            outputs.addOutput (options.json, "--json");
        if (auto checked = outputs.check(); checked.failed())
            return fail (console, checked.getErrorMessage());

        MeasuredSetting measured;
        if (auto result = measureSetting (options.settings, "measuring ", console, measured); result.failed())
            return fail (console, result.getErrorMessage());

        // The sheet is written first, then the JSON; publish is only called once both writes have
        // succeeded.
        if (options.sheet != juce::File())
            if (auto written = outputs.write (options.sheet, png (drawSheet (measured.heading, measured.measurements))); written.failed())
                return fail (console, written.getErrorMessage());
        if (options.json != juce::File())
        {
            auto document = sheetToJson (measured.heading, measured.parameters, measured.measurements);
            // Adds the tool's version to the document sheetToJson builds.
            document.getDynamicObject()->setProperty ("tool", toolVersion());
            if (auto written = outputs.write (options.json, json (document)); written.failed())
                return fail (console, written.getErrorMessage());
        }
        if (auto published = outputs.publish(); published.failed())
            return fail (console, published.getErrorMessage());

        // The paths are printed only after publishing succeeded.
        if (options.sheet != juce::File())
            console.out << "sheet  " << options.sheet.getFullPathName() << "\n";
        if (options.json != juce::File())
            console.out << "json   " << options.json.getFullPathName() << "\n";
        console.out << std::flush;
        return render::success;
    }

    // The names processor serves only to count the programs and read their names; each program is
    // measured in a separate processor by measureSetting. The folder, one sheet per program, the
    // index and the JSON are all registered and checked before the first program is measured.
    int runAtlas (const Options& options, render::Console& console)
    {
        std::unique_ptr<juce::AudioProcessor> names (createPluginFilter());
        const int count = names->getNumPrograms();

        // Every sheet waits in a temporary file until the last one is measured.
        const auto& folder = options.atlasFolder;
        const auto indexFile = folder.getChildFile ("index.png");
        tools::OutputFiles outputs;
        outputs.addFolder (folder, "--all-presets");
        for (int program = 0; program < count; ++program)
            outputs.addOutput (folder.getChildFile (sheetFileName (program, names->getProgramName (program))), "--all-presets");
        outputs.addOutput (indexFile, "--all-presets");
        if (options.json != juce::File())
            outputs.addOutput (options.json, "--json");
        if (auto checked = outputs.check(); checked.failed())
            return fail (console, checked.getErrorMessage());

        std::vector<IndexEntry> index;
        juce::Array<juce::var> documents;
        for (int program = 0; program < count; ++program)
        {
            auto settings = options.settings;
            // The program number as text chooses the preset. parseCommandLine refuses --preset,
            // --user-preset and --state together with --all-presets, so nothing given is lost
            // here; the --set changes stay and apply on top.
            settings.preset = juce::String (program);

            MeasuredSetting measured;
            // For example, program 0 of 12 prints "[1/12] " before each progress line.
            const auto prefix = "[" + juce::String (program + 1) + "/" + juce::String (count) + "] ";
            if (auto result = measureSetting (settings, prefix, console, measured); result.failed())
                return fail (console, result.getErrorMessage());

            // Built by the same sheetFileName call as the path registered above, so the write goes
            // to a file that check has already approved.
            const auto sheet = folder.getChildFile (sheetFileName (program, names->getProgramName (program)));
            if (auto written = outputs.write (sheet, png (drawSheet (measured.heading, measured.measurements))); written.failed())
                return fail (console, written.getErrorMessage());

            // Title, an empty response and THD. The response is filled from the curve measured at
            // indexLevelDb; if several curves match, the last one is kept.
            IndexEntry entry { measured.heading.title, {}, measured.measurements.harmonics.thdPercent };
            for (const auto& curve : measured.measurements.response)
                if (curve.inputDb == indexLevelDb)
                    entry.response = curve;
            index.push_back (std::move (entry));
            documents.add (sheetToJson (measured.heading, measured.parameters, measured.measurements));
        }

        // The index title lists the --set changes, since every program shares them, e.g. ",
        // drive=40%".
        juce::StringArray changes;
        for (const auto& setting : options.settings.settings)
            changes.add (setting.id + "=" + setting.text);
        const auto title = "Vesk Q84D  factory presets" + (changes.isEmpty() ? juce::String() : ", " + changes.joinIntoString (", "));
        // Drawn after the loop, so every program's entry is in the index.
        if (auto written = outputs.write (indexFile, png (drawIndex (title, toolVersion(), index))); written.failed())
            return fail (console, written.getErrorMessage());

        if (options.json != juce::File())
        {
            // One object: the tool's version and the per-program documents, in program order.
            auto* document = new juce::DynamicObject();
            document->setProperty ("tool", toolVersion());
            document->setProperty ("presets", documents);
            if (auto written = outputs.write (options.json, json (juce::var (document))); written.failed())
                return fail (console, written.getErrorMessage());
        }
        if (auto published = outputs.publish(); published.failed())
            return fail (console, published.getErrorMessage());

        console.out << "sheets " << count << " in " << folder.getFullPathName() << "\n";
        console.out << "index  " << indexFile.getFullPathName() << "\n";
        if (options.json != juce::File())
            console.out << "json   " << options.json.getFullPathName() << "\n";
        console.out << std::flush;
        return render::success;
    }
} // namespace

// The name is lower-cased, every character that is not a letter or digit becomes "-", runs of
// dashes shrink to one, and dashes are trimmed from both ends. Program 8, "Console Push" gives
// "console-push" and then "08-console-push.png". Numbers from 100 keep all their digits, and a
// name with no letters or digits gives "08-.png".
juce::String sheetFileName (int program, const juce::String& name)
{
    juce::String slug;
    for (auto character : name.toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (character) ? juce::String::charToString (character) : juce::String ("-"));
    // One replace pass turns "---" into "--", so the loop repeats until no double dash is left.
    while (slug.contains ("--"))
        slug = slug.replace ("--", "-");
    return juce::String (program).paddedLeft ('0', 2) + "-" + slug.trimCharactersAtStart ("-").trimCharactersAtEnd ("-") + ".png";
}

// Help, version, completion and the preset list are tested in this order; the first one set runs
// alone, and nothing is measured.
int runAnalyzer (const Options& options, render::Console& console)
{
    if (options.showHelp)
    {
        console.out << helpText() << std::flush;
        return render::success;
    }
    if (options.showVersion)
    {
        console.out << versionText() << std::flush;
        return render::success;
    }
    if (options.showCompletion)
    {
        console.out << tools::bashCompletion ("vesk-q84d-analyze", optionDefinitions()) << std::flush;
        return render::success;
    }
    if (options.listPresets)
    {
        // The names come from a new processor; each number is padded to two places.
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            console.out << juce::String (i).paddedLeft (' ', 2) << "  " << processor->getProgramName (i) << "\n";
        console.out << std::flush;
        return render::success;
    }
    // An atlas folder chooses the atlas run; otherwise one setting is measured.
    return options.atlasFolder != juce::File() ? runAtlas (options, console) : runSingle (options, console);
}

int runCommandLine (const juce::StringArray& arguments, render::Console& console)
{
    // A command line that cannot be read ends with the command-line error status, and nothing
    // runs.
    const auto parsed = parseCommandLine (arguments);
    if (! parsed.ok())
        return fail (console, parsed.error, render::commandLineError);
    return runAnalyzer (parsed.options, console);
}
} // namespace analyze
