/*
 * Defines the analyzer's command line: its version and help texts, the table of accepted options,
 * and the parser that turns arguments into Options. The table holds the analyzer's own options
 * followed by the renderer's setting options. Parsing has two stages. tools::readOptions first
 * checks the arguments against the table; then each value is stored, and anything that is not the
 * analyzer's own goes to render::readSettingOption. Finally, combinations that cannot run are
 * refused with a message in the result's error.
 */
#include "AnalyzeOptions.h"

#include "ProductVersion.h"

namespace analyze
{
// Ends with a newline for printing; callers that need one line trim it.
juce::String versionText()
{
    return juce::String ("vesk-q84d-analyze ") + productVersion() + "\n";
}

// A fixed text: a change to optionDefinitions or to a rule in parseCommandLine needs a matching
// change here.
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
           "  --render-oversampling same|8x|16x\n"
           "                         the plug-in's \"When rendering\" factor; measuring is an offline\n"
           "                         render, so 16x measures as oversampling=16x would.\n"
           "  --match-level on|off   the plug-in's \"Match level\": on, the gain at 1 kHz and -18 dBFS\n"
           "                         measures 0 dB at every setting.\n"
           "\n"
           "Other:\n"
           "  --list-presets         lists the factory presets and exits.\n"
           "  --help                 shows this text and exits.\n"
           "  --version              shows the version and exits.\n"
           "  --bash-completion      prints the bash completion script and exits.\n"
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

const std::vector<tools::OptionDefinition>& optionDefinitions()
{
    using tools::ValueKind;
    // The table is built once, on the first call, and every later caller gets the same vector by
    // reference. This covers both readOptions and the completion script. --help also answers to
    // -h.
    static const std::vector<tools::OptionDefinition> definitions = []
    {
        std::vector<tools::OptionDefinition> all {
            { "--out", ValueKind::file, "a file" },
            { "--json", ValueKind::file, "a file" },
            { "--all-presets", ValueKind::folder, "a folder" },
            { "--list-presets" },
            { "--help", ValueKind::none, {}, {}, "-h" },
            { "--version" },
            { tools::bashCompletionOption },
        };
        // The settings are the renderer's options, read as the renderer reads them.
        all.insert (all.end(), render::settingOptionDefinitions().begin(), render::settingOptionDefinitions().end());
        return all;
    }();
    return definitions;
}

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    // When readOptions fails, the result goes back with its error and default options.
    ParsedCommandLine result;
    auto& options = result.options;

    std::vector<tools::OptionValue> values;
    if (auto read = tools::readOptions (arguments, optionDefinitions(), values); read.failed())
    {
        result.error = read.getErrorMessage();
        return result;
    }

    // Relative paths are resolved against the working directory at parse time, so the files the
    // run later uses stay fixed.
    const auto fileFromArgument = [] (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };
    for (const auto& option : values)
    {
        if (option.name == "--out")
            options.sheet = fileFromArgument (option.value);
        else if (option.name == "--json")
            options.json = fileFromArgument (option.value);
        else if (option.name == "--all-presets")
            options.atlasFolder = fileFromArgument (option.value);
        else if (option.name == "--help")
            options.showHelp = true;
        else if (option.name == "--version")
            options.showVersion = true;
        else if (option.name == "--list-presets")
            options.listPresets = true;
        else if (option.name == tools::bashCompletionOption)
            options.showCompletion = true;
        else if (auto setting = render::readSettingOption (option, options.settings); setting.failed())
        {
            result.error = setting.getErrorMessage();
            return result;
        }
    }

    // These modes return before the rules below, so a lone --help is not refused for having
    // nothing to write.
    if (options.showHelp || options.showVersion || options.listPresets || options.showCompletion)
        return result;

    // The rules are checked in order and only the first failure is reported: --all-presets DIR
    // --out x.png gives the --out message even if --preset is given too. The last rule compares
    // the resolved paths; other clashes are left to the output check.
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
