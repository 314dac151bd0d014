#include "AnalyzeOptions.h"

#include "ProductVersion.h"

namespace analyze
{
juce::String versionText()
{
    return juce::String ("vesk-q84d-analyze ") + productVersion() + "\n";
}

juce::String helpText()
{
    return "Usage: vesk-q84d-analyze --out SHEET.png [--json FILE] [settings]\n"
           "  or:  vesk-q84d-analyze --all-presets DIR [--json FILE] [--set ID=TEXT ...]\n"
           "\n"
           "Measures the Vesk Q84D optical saturator, running the real processor block by block as a\n"
           "host does (mono, 48 kHz, blocks of 256, latency removed), and draws a measurement sheet:\n"
           "frequency response at 30, 18 and 6 dB below full scale; the spectrum and first ten\n"
           "harmonics of 1 kHz at 12 dB below full scale with THD and THD+N; output level and gain\n"
           "reduction against input level at 1 kHz; a 1 s tone burst at the setting's thermal speed\n"
           "and at 0 and 100% with the output envelope, the lamp and the gain reduction; and the\n"
           "spectra of 15 kHz at 6 dB below full scale through every oversampling factor with the\n"
           "strongest alias below 15 kHz.\n"
           "\n"
           "Output:\n"
           "  --out FILE             the sheet, a PNG image of 1600 x 1200 pixels.\n"
           "  --json FILE            every figure behind the sheets (responses, harmonic levels, THD,\n"
           "                         transfer points, time constants, alias levels) as one JSON document.\n"
           "  --all-presets DIR      one sheet per factory program (NN-name.png) and an index sheet\n"
           "                         comparing them all (index.png) in DIR, created when missing.\n"
           "\n"
           "Settings, applied in this order (as the renderer applies them):\n"
           "  --state FILE           loads a saved plug-in state block.\n"
           "  --preset NAME|NUMBER   applies a factory preset by name (any letter case) or number.\n"
           "  --user-preset NAME     recalls a stored user preset.\n"
           "  --set ID=TEXT          sets a parameter from text as the user types it, e.g. drive=40%,\n"
           "                         output=0, oversampling=16x. Repeatable; with --all-presets it applies\n"
           "                         on top of every preset.\n"
           "\n"
           "Other:\n"
           "  --list-presets         lists the factory presets and exits.\n"
           "  --help                 shows this text and exits.\n"
           "  --version              shows the version and exits.\n"
           "\n"
           "Progress goes to stderr. Every output is checked before the measuring starts, written to a\n"
           "temporary file beside it and moved into place only when all succeeded: a run that fails, or\n"
           "is stopped with Ctrl-C or SIGTERM, leaves every file as it was and no partial or temporary\n"
           "file. An output that is an input, or two outputs that are one file (also in another letter\n"
           "case, which is one name on FAT and exFAT drives), are refused.\n"
           "\n"
           "Exit status: 0 on success, 1 when a setting or file cannot be used, 2 for a command line\n"
           "that cannot be read.\n";
}

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine result;
    auto& options = result.options;

    // The settings are the renderer's options; the rest is the analyzer's own.
    juce::StringArray renderArguments;
    for (int i = 0; i < arguments.size(); ++i)
    {
        auto name = arguments[i];
        juce::String value;
        const bool inlineValue = name.startsWith ("--") && name.containsChar ('=');
        if (inlineValue)
        {
            value = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
        }

        const auto takeFile = [&] (juce::File& target) -> bool
        {
            if (! inlineValue)
            {
                if (i + 1 >= arguments.size())
                {
                    result.error = name + " needs a file";
                    return false;
                }
                value = arguments[++i];
            }
            if (value.trim().isEmpty())
            {
                result.error = name + " needs a file";
                return false;
            }
            target = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            return true;
        };

        const auto flag = [&] (bool& target) -> bool
        {
            if (inlineValue)
            {
                result.error = name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };

        bool ok = true;
        if (name == "--out")
            ok = takeFile (options.sheet);
        else if (name == "--json")
            ok = takeFile (options.json);
        else if (name == "--all-presets")
            ok = takeFile (options.atlasFolder);
        else if (name == "--help" || name == "-h")
            ok = flag (options.showHelp);
        else if (name == "--version")
            ok = flag (options.showVersion);
        else if (name == "--list-presets")
            ok = flag (options.listPresets);
        else if (name == "--preset" || name == "--user-preset" || name == "--state" || name == "--set")
        {
            if (! inlineValue && i + 1 >= arguments.size())
            {
                result.error = name + " needs a value (see --help)";
                return result;
            }
            renderArguments.add (arguments[i]);
            if (! inlineValue)
                renderArguments.add (arguments[++i]);
        }
        else
        {
            result.error = "unknown option \"" + arguments[i] + "\" (see --help)";
            return result;
        }
        if (! ok)
            return result;
    }

    if (options.showHelp || options.showVersion || options.listPresets)
        return result;

    // The renderer checks the settings' syntax; it needs an output, which is not used here.
    renderArguments.add ("--out=unused.wav");
    auto settings = render::parseCommandLine (renderArguments);
    if (! settings.ok())
    {
        result.error = settings.error;
        return result;
    }
    options.settings = settings.options;
    options.settings.output = juce::File();

    const bool atlas = options.atlasFolder != juce::File();
    if (atlas && options.sheet != juce::File())
        result.error = "--all-presets writes its own sheets: leave out --out";
    else if (atlas && (options.settings.preset.isNotEmpty() || options.settings.userPreset.isNotEmpty() || options.settings.stateFile != juce::File()))
        result.error = "--all-presets measures every factory preset: leave out --preset, --user-preset and --state";
    else if (! atlas && options.sheet == juce::File() && options.json == juce::File())
        result.error = "nothing to write: use --out SHEET.png, --json FILE or --all-presets DIR (see --help)";
    else if (options.sheet != juce::File() && options.sheet == options.json)
        result.error = "--out and --json name the same file";
    return result;
}
} // namespace analyze
