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
    constexpr double indexLevelDb = -18.0;

    int fail (render::Console& console, const juce::String& message, int status = render::failure)
    {
        console.err << "vesk-q84d-analyze: " << message << std::endl;
        return status;
    }

    juce::String toolVersion() { return versionText().trim(); }

    // The title names what was set: the preset, then every --set.
    juce::String titleFor (const render::Options& settings, const render::AppliedSettings& applied)
    {
        juce::StringArray parts;
        if (settings.stateFile != juce::File())
            parts.add ("state " + settings.stateFile.getFileName());
        if (applied.presetName.isNotEmpty())
            parts.add (applied.presetName);
        if (applied.userPresetName.isNotEmpty())
            parts.add (applied.userPresetName + " (user preset)");
        parts.addArray (applied.changes);
        return parts.isEmpty() ? juce::String ("default settings") : parts.joinIntoString (", ");
    }

    void describeParameters (juce::AudioProcessor& processor, juce::String& line, juce::var& json)
    {
        juce::StringArray texts;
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

    juce::Result writeThroughTemporary (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
    {
        if (auto check = render::checkOutputTarget (target); check.failed())
            return check;
        juce::TemporaryFile temporary (target);
        {
            juce::FileOutputStream stream (temporary.getFile());
            if (! stream.openedOk() || ! write (stream))
                return juce::Result::fail ("cannot write \"" + target.getFullPathName() + "\"");
            stream.flush();
            if (stream.getStatus().failed())
                return juce::Result::fail ("cannot write \"" + target.getFullPathName() + "\": " + stream.getStatus().getErrorMessage());
        }
        if (! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail ("cannot replace \"" + target.getFullPathName() + "\"");
        return juce::Result::ok();
    }

    juce::Result writePng (const juce::File& target, const juce::Image& image)
    {
        return writeThroughTemporary (target, [&image] (juce::OutputStream& stream)
                                      { return juce::PNGImageFormat().writeImageToStream (image, stream); });
    }

    juce::Result writeJson (const juce::File& target, const juce::var& document)
    {
        return writeThroughTemporary (target, [&document] (juce::OutputStream& stream)
                                      { return stream.writeText (juce::JSON::toString (document) + "\n", false, false, "\n"); });
    }

    struct MeasuredSetting
    {
        SheetHeading heading;
        juce::var parameters;
        Measurements measurements;
    };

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

    int runSingle (const Options& options, render::Console& console)
    {
        for (const auto& target : { options.sheet, options.json })
            if (target != juce::File())
                if (auto check = render::checkOutputTarget (target); check.failed())
                    return fail (console, check.getErrorMessage());

        MeasuredSetting measured;
        if (auto result = measureSetting (options.settings, "measuring ", console, measured); result.failed())
            return fail (console, result.getErrorMessage());

        if (options.sheet != juce::File())
        {
            if (auto written = writePng (options.sheet, drawSheet (measured.heading, measured.measurements)); written.failed())
                return fail (console, written.getErrorMessage());
            console.out << "sheet  " << options.sheet.getFullPathName() << "\n";
        }
        if (options.json != juce::File())
        {
            auto document = sheetToJson (measured.heading, measured.parameters, measured.measurements);
            document.getDynamicObject()->setProperty ("tool", toolVersion());
            if (auto written = writeJson (options.json, document); written.failed())
            {
                // The command did not do all it was asked, so it leaves no sheet behind.
                options.sheet.deleteFile();
                return fail (console, written.getErrorMessage());
            }
            console.out << "json   " << options.json.getFullPathName() << "\n";
        }
        console.out << std::flush;
        return render::success;
    }

    int runAtlas (const Options& options, render::Console& console)
    {
        const auto& folder = options.atlasFolder;
        if (folder.existsAsFile())
            return fail (console, "\"" + folder.getFullPathName() + "\" is a file, not a folder");
        if (auto created = folder.createDirectory(); created.failed())
            return fail (console, "cannot create the folder \"" + folder.getFullPathName() + "\": " + created.getErrorMessage());
        if (options.json != juce::File())
            if (auto check = render::checkOutputTarget (options.json); check.failed())
                return fail (console, check.getErrorMessage());

        std::unique_ptr<juce::AudioProcessor> names (createPluginFilter());
        const int count = names->getNumPrograms();

        std::vector<IndexEntry> index;
        juce::Array<juce::var> documents;
        for (int program = 0; program < count; ++program)
        {
            auto settings = options.settings;
            settings.preset = juce::String (program);

            MeasuredSetting measured;
            const auto prefix = "[" + juce::String (program + 1) + "/" + juce::String (count) + "] ";
            if (auto result = measureSetting (settings, prefix, console, measured); result.failed())
                return fail (console, result.getErrorMessage());

            const auto sheet = folder.getChildFile (sheetFileName (program, names->getProgramName (program)));
            if (auto written = writePng (sheet, drawSheet (measured.heading, measured.measurements)); written.failed())
                return fail (console, written.getErrorMessage());

            IndexEntry entry { measured.heading.title, {}, measured.measurements.harmonics.thdPercent };
            for (const auto& curve : measured.measurements.response)
                if (curve.inputDb == indexLevelDb)
                    entry.response = curve;
            index.push_back (std::move (entry));
            documents.add (sheetToJson (measured.heading, measured.parameters, measured.measurements));
        }

        const auto indexFile = folder.getChildFile ("index.png");
        juce::StringArray changes;
        for (const auto& setting : options.settings.settings)
            changes.add (setting.id + "=" + setting.text);
        const auto title = "Vesk Q84D  factory presets" + (changes.isEmpty() ? juce::String() : ", " + changes.joinIntoString (", "));
        if (auto written = writePng (indexFile, drawIndex (title, toolVersion(), index)); written.failed())
            return fail (console, written.getErrorMessage());
        console.out << "sheets " << count << " in " << folder.getFullPathName() << "\n";
        console.out << "index  " << indexFile.getFullPathName() << "\n";

        if (options.json != juce::File())
        {
            auto* document = new juce::DynamicObject();
            document->setProperty ("tool", toolVersion());
            document->setProperty ("presets", documents);
            if (auto written = writeJson (options.json, juce::var (document)); written.failed())
                return fail (console, written.getErrorMessage());
            console.out << "json   " << options.json.getFullPathName() << "\n";
        }
        console.out << std::flush;
        return render::success;
    }
} // namespace

juce::String sheetFileName (int program, const juce::String& name)
{
    juce::String slug;
    for (auto character : name.toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (character) ? juce::String::charToString (character) : juce::String ("-"));
    while (slug.contains ("--"))
        slug = slug.replace ("--", "-");
    return juce::String (program).paddedLeft ('0', 2) + "-" + slug.trimCharactersAtStart ("-").trimCharactersAtEnd ("-") + ".png";
}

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
    if (options.listPresets)
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            console.out << juce::String (i).paddedLeft (' ', 2) << "  " << processor->getProgramName (i) << "\n";
        console.out << std::flush;
        return render::success;
    }
    return options.atlasFolder != juce::File() ? runAtlas (options, console) : runSingle (options, console);
}

int runCommandLine (const juce::StringArray& arguments, render::Console& console)
{
    const auto parsed = parseCommandLine (arguments);
    if (! parsed.ok())
        return fail (console, parsed.error, render::commandLineError);
    return runAnalyzer (parsed.options, console);
}
} // namespace analyze
