/*
 * Turns the renderer's command-line arguments into an Options value and supplies its help text.
 * parseCommandLine hands the raw arguments to tools::readOptions with the full definition table,
 * then walks the resulting name and value pairs in order. It fills Options itself for the
 * renderer's own options and passes any other name to readSettingOption, which is public so
 * another caller can read the six setting options the same way. Once every value is read, rules
 * that tie options together are checked, chosen by whether --out-dir was given. Neither step opens
 * a file or creates a processor.
 */
#include "RenderOptions.h"

#include "engine/Parameters.h"

namespace render
{
namespace
{
    // Accepts only a non-empty run of ASCII digits at most 9 long, so getIntValue cannot overflow
    // an int (999999999 is below 2^31-1). Signs, decimal points and inner spaces are refused, so
    // "+5" and "1.0" fail while "007" passes and reads as 7; callers pass trimmed text.
    bool isWholeNumber (const juce::String& text)
    {
        return text.isNotEmpty() && text.length() <= 9 && text.containsOnly ("0123456789");
    }

    // getChildFile resolves a relative path against the working directory at parse time, so
    // "take.wav" becomes that directory's child. An absolute path is kept as given.
    juce::File fileFromArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
} // namespace

// The ranges and defaults promised here (block 1..8192, jobs 1..256, bits 16/24/32, rate only for
// the demo signal) match the checks in parseCommandLine and the constants in the header. A change
// to one should be made to the other.
juce::String helpText()
{
    return "vesk-q84d-render: renders audio through the Vesk Q84D optical saturator, block by block,\n"
           "exactly as a host runs the plug-in.\n"
           "\n"
           "Usage: vesk-q84d-render --out FILE [--in FILE] [options]\n"
           "   or: vesk-q84d-render --out-dir DIR --in FILE|FOLDER [--in FILE|FOLDER ...] [options]\n"
           "\n"
           "Input and output\n"
           "  --in FILE                 WAV or AIFF file to process, mono or stereo. Without --in, a built-in\n"
           "                            stereo demo signal of 6 seconds is rendered: a sine sweep, a decaying\n"
           "                            low tone and noise bursts. With --out-dir, repeatable, and a FOLDER\n"
           "                            stands for the WAV and AIFF files in it (not in its sub-folders).\n"
           "  --rate HZ                 sample rate of the demo signal (default 48000); a file keeps its own.\n"
           "  --out FILE                the rendered WAV file (required without --out-dir).\n"
           "  --in-place                lets --out (or --save-state) replace an input file, once the render\n"
           "                            and every other output succeeded. Without it an output that is an\n"
           "                            input, also through a link or in another letter case, is refused.\n"
           "  --out-dir DIR             renders every input into DIR (created when missing) as NAME-q84d.wav,\n"
           "                            numbered NAME-q84d-2.wav, -3 ... when two inputs share a name or the\n"
           "                            name is an input's own (letter case aside): an input is never\n"
           "                            overwritten. A FOLDER's files named like these outputs are earlier\n"
           "                            renders and are skipped; name such a file with --in to render it.\n"
           "                            Each file gets a plug-in instance of its own and renders exactly as\n"
           "                            it does alone.\n"
           "  --jobs N                  with --out-dir: how many files render at once, 1..256 (default: one\n"
           "                            per processor core).\n"
           "  --bits 16|24|32           sample format of the output: 32 is 32-bit float (default), 16 and 24\n"
           "                            are integer PCM, clipped at full scale.\n"
           "\n"
           "Settings, applied in this order\n"
           "  --state FILE              loads a saved plug-in state block (as a host saves it).\n"
           "  --preset NAME|NUMBER      applies a factory preset, by name (any letter case) or by number\n"
           "                            0..32; --list-presets shows them.\n"
           "  --user-preset NAME        recalls a user preset stored from the plug-in's editor, by name (any\n"
           "                            letter case), from the user presets file in the documents folder.\n"
           "  --set ID=TEXT             sets a parameter from text as the user types it, read by the\n"
           "                            parameter itself: input=-3, drive=40%, mix=50%, output=0 (the trim\n"
           "                            shown to the user), oversampling=16x, power=off. Repeatable; later\n"
           "                            settings win. IDs: input, drive, low, presence, air, opto, speed,\n"
           "                            mix, output, oversampling, power.\n"
           "  --render-oversampling same|8x|16x\n"
           "                            the plug-in's \"When rendering\" setting (kept in its state): the\n"
           "                            factor an offline render runs at when it is higher than the\n"
           "                            oversampling parameter's. The renderer always renders offline, so\n"
           "                            16x renders exactly as --set oversampling=16x. Default: the state's\n"
           "                            own setting, \"same\" (as playback) for a new instance.\n"
           "  --match-level on|off      the plug-in's \"Match level\" setting (kept in its state): on, the\n"
           "                            output is brought back by the processor's own gain for 1 kHz at\n"
           "                            -18 dBFS at the settings. Default: the state's own, off for a new\n"
           "                            instance.\n"
           "  --save-state FILE         writes the plug-in's state block after the render, loadable with\n"
           "                            --state or by a host.\n"
           "\n"
           "Processing\n"
           "  --block N                 host block size, 1..8192 (default 512).\n"
           "  --no-latency-compensation keeps the raw output stream. By default the reported latency is\n"
           "                            removed from the start so the output lines up with the input sample\n"
           "                            for sample. Either way the 0.65 s tail is rendered after the input.\n"
           "\n"
           "Reporting\n"
           "  --json                    prints the summary as one JSON object instead of text; with --out-dir,\n"
           "                            one object per file on a line of its own, with \"status\" \"ok\" or\n"
           "                            \"failed\" (and \"error\").\n"
           "  --list-presets            lists the factory presets and exits.\n"
           "  --help                    shows this text and exits.\n"
           "  --version                 shows the release number and exits.\n"
           "  --bash-completion         prints the bash completion script and exits.\n"
           "\n"
           "A progress bar appears on stderr for renders longer than a second, and for every --out-dir\n"
           "batch, when stderr is a terminal. The summary (length, rate, latency, oversampling, input and\n"
           "output peak and RMS, largest gain reduction shown by the meter) goes to stdout; with --out-dir,\n"
           "one line per file as each one finishes.\n"
           "\n"
           "Every output is checked before the render starts, written to a temporary file beside it and\n"
           "moved into place only when all succeeded: a command that fails, or is stopped with Ctrl-C or\n"
           "SIGTERM, leaves every file as it was and no partial or temporary file. Two outputs that are\n"
           "one file (also in another letter case, which is one name on FAT and exFAT drives) are refused.\n"
           "With --out-dir each file is moved into place as soon as it is complete.\n"
           "\n"
           "Exit status: 0 on success, 1 when an input, setting or file cannot be used, 2 for a command\n"
           "line that cannot be read. With --out-dir the status is 0 only when every file succeeded; a\n"
           "file that fails is reported, leaves no output and does not stop the others.\n";
}

// Built once, on the first call, in a function-local static and returned by reference. The
// completion words for --set come from presetParameterIds with "=" appended, and those for
// --render-oversampling come from renderOversamplingWord, so both follow the engine's own lists.
const std::vector<tools::OptionDefinition>& settingOptionDefinitions()
{
    static const std::vector<tools::OptionDefinition> definitions = []
    {
        juce::StringArray ids;
        for (const auto& id : presetParameterIds)
            ids.add (id + "=");
        juce::StringArray renderWords;
        for (const auto setting : renderOversamplingSettings)
            renderWords.add (renderOversamplingWord (setting));
        return std::vector<tools::OptionDefinition> {
            { "--state", tools::ValueKind::file, "a file" },
            { "--preset", tools::ValueKind::text, "a preset name or number" },
            { "--user-preset", tools::ValueKind::text, "a user preset name" },
            { "--set", tools::ValueKind::words, "a value ID=TEXT", ids },
            { "--render-oversampling", tools::ValueKind::words, "same, 8x or 16x", renderWords },
            { "--match-level", tools::ValueKind::words, "on or off", juce::StringArray { "on", "off" } },
        };
    }();
    return definitions;
}

// Handles the six setting options and fails with "unknown option" for any other name, which is how
// parseCommandLine rejects names it does not handle itself. --state, --preset, --user-preset and
// the two switches keep only their last value, while --set appends, so every setting is kept in
// command-line order.
juce::Result readSettingOption (const tools::OptionValue& option, Options& options)
{
    const auto& [name, value] = option;
    if (name == "--state")
        options.stateFile = fileFromArgument (value);
    else if (name == "--preset")
        options.preset = value.trim();
    else if (name == "--user-preset")
        options.userPreset = value.trim();
    else if (name == "--set")
    {
        // Splits at the first '=' only: "mix=a=b" gives id "mix" and text "a=b". An empty id or
        // text, as in "=5" or "mix=", is not refused here.
        if (! value.containsChar ('='))
            return juce::Result::fail ("--set needs ID=TEXT (got \"" + value + "\")");
        options.settings.push_back ({ value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                      value.fromFirstOccurrenceOf ("=", false, false).trim() });
    }
    else if (name == "--render-oversampling")
    {
        // The trimmed word goes to renderOversamplingFromWord, whose empty result for a word it
        // does not know becomes the error. The untrimmed value is quoted in the message.
        const auto setting = renderOversamplingFromWord (value.trim().toStdString());
        if (! setting.has_value())
            return juce::Result::fail ("--render-oversampling must be same, 8x or 16x (got \"" + value + "\")");
        options.renderOversampling = *setting;
    }
    else if (name == "--match-level")
    {
        const auto word = value.trim();
        // Compared without regard to letter case, so "ON" and " Off " are accepted. Any other word
        // fails, and the message quotes the raw value.
        if (! word.equalsIgnoreCase ("on") && ! word.equalsIgnoreCase ("off"))
            return juce::Result::fail ("--match-level must be on or off (got \"" + value + "\")");
        options.matchLevel = word.equalsIgnoreCase ("on");
    }
    else
        return juce::Result::fail ("unknown option \"" + name + "\" (see --help)");
    return juce::Result::ok();
}

// The renderer's own options come first, and the setting definitions are appended once inside the
// static initializer. The whole table is built on the first call and shared afterwards.
const std::vector<tools::OptionDefinition>& optionDefinitions()
{
    using tools::ValueKind;
    static const std::vector<tools::OptionDefinition> definitions = []
    {
        std::vector<tools::OptionDefinition> all {
            { "--in", ValueKind::file, "a file" },
            { "--out", ValueKind::file, "a file" },
            { "--out-dir", ValueKind::folder, "a folder" },
            { "--in-place" },
            { "--jobs", ValueKind::text, "a number of files" },
            { "--rate", ValueKind::words, "a sample rate in Hz", { "44100", "48000", "88200", "96000", "176400", "192000" } },
            { "--bits", ValueKind::words, "16, 24 or 32", { "16", "24", "32" } },
            { "--save-state", ValueKind::file, "a file" },
            { "--block", ValueKind::text, "a block size" },
            { "--no-latency-compensation" },
            { "--json" },
            { "--list-presets" },
            { "--help", ValueKind::none, {}, {}, "-h" },
            { "--version" },
            { tools::bashCompletionOption },
        };
        // Both calls return the same static vector, so begin and end form one valid range.
        all.insert (all.end(), settingOptionDefinitions().begin(), settingOptionDefinitions().end());
        return all;
    }();
    return definitions;
}

// Stops at the first problem. The returned result then carries the error together with whatever
// options were filled so far, so callers must test the error before using the options.
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine result;
    auto& options = result.options;

    // Sets the message on result and returns a copy of it, so each early return needs only one
    // line.
    const auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };

    std::vector<tools::OptionValue> values;
    if (auto read = tools::readOptions (arguments, optionDefinitions(), values); read.failed())
        return fail (read.getErrorMessage());

    for (const auto& option : values)
    {
        const auto& [name, value] = option;
        // The trimmed text is used for number checks, while the raw value is kept for error
        // messages so the user sees exactly what was typed.
        const auto trimmed = value.trim();

        if (name == "--help")
            options.showHelp = true;
        else if (name == "--version")
            options.showVersion = true;
        else if (name == "--list-presets")
            options.listPresets = true;
        else if (name == tools::bashCompletionOption)
            options.showCompletion = true;
        else if (name == "--json")
            options.json = true;
        else if (name == "--in-place")
            options.inPlace = true;
        else if (name == "--no-latency-compensation")
            options.compensateLatency = false;
        else if (name == "--in")
            options.inputs.push_back (fileFromArgument (value));
        else if (name == "--out")
            options.output = fileFromArgument (value);
        else if (name == "--out-dir")
            options.outputFolder = fileFromArgument (value);
        else if (name == "--save-state")
            options.saveStateFile = fileFromArgument (value);
        else if (name == "--rate")
        {
            // The digit-and-dot check runs on the trimmed text, while getDoubleValue reads the raw
            // value. "48k" and "-1" fail, and "96000" gives 96000.0. "1.2.3" passes the character
            // test but reads as 1.2, below 8000, so it fails the range test instead.
            const auto rate = value.getDoubleValue();
            if (! trimmed.containsOnly ("0123456789.") || rate < 8000.0 || rate > 768000.0)
                return fail ("--rate must be a sample rate from 8000 to 768000 Hz (got \"" + value + "\")");
            options.demoRate = rate;
            options.rateGiven = true;
        }
        else if (name == "--bits")
        {
            // Compared with the untrimmed value exactly, so " 24" is refused, unlike the trimmed
            // --block and --jobs.
            if (value != "16" && value != "24" && value != "32")
                return fail ("--bits must be 16, 24 or 32 (got \"" + value + "\")");
            options.bits = value.getIntValue();
        }
        else if (name == "--block")
        {
            // Text that is not a whole number becomes -1, below minimumBlockSize, so one range
            // message covers both cases. "0" and "8193" fail, and "8192" passes.
            const auto size = isWholeNumber (trimmed) ? trimmed.getIntValue() : -1;
            if (size < minimumBlockSize || size > maximumBlockSize)
                return fail ("--block must be a whole number from " + juce::String (minimumBlockSize) + " to "
                             + juce::String (maximumBlockSize) + " (got \"" + value + "\")");
            options.blockSize = size;
        }
        else if (name == "--jobs")
        {
            // Rejects 0 as well. The default 0 in Options (one job per core) therefore stays 0
            // only when --jobs is absent, which the single-render check below relies on.
            const auto jobs = isWholeNumber (trimmed) ? trimmed.getIntValue() : -1;
            if (jobs < 1 || jobs > maximumJobs)
                return fail ("--jobs must be a whole number from 1 to " + juce::String (maximumJobs) + " (got \"" + value + "\")");
            options.jobs = jobs;
        }
        else if (auto setting = readSettingOption (option, options); setting.failed())
            return fail (setting.getErrorMessage());
    }

    // Help, version, preset listing and the completion script return before the checks that tie
    // options together, so "--help" alone succeeds without --out. These flags do not stop the
    // per-option checks above: "--help --bits 8" still fails.
    if (options.showHelp || options.showVersion || options.listPresets || options.showCompletion)
        return result;

    // Batch mode is chosen only by a non-default outputFolder, that is, by --out-dir having been
    // given.
    if (options.isBatch())
    {
        // An unset file option still holds the default juce::File, so comparing with juce::File()
        // tells whether the option was given.
        if (options.output != juce::File())
            return fail ("--out and --out-dir cannot be used together: --out names one output file, --out-dir a folder for several");
        if (options.inputs.empty())
            return fail ("--out-dir needs at least one --in FILE or FOLDER");
        if (options.saveStateFile != juce::File())
            return fail ("--save-state applies to a single render with --out");
        // In batch mode outputs are always new numbered names, so --in-place has nothing to
        // permit.
        if (options.inPlace)
            return fail ("--in-place applies to a single render with --out: --out-dir never replaces an input");
    }
    else
    {
        if (options.output == juce::File())
            return fail ("no output file given: use --out FILE, or --out-dir DIR for several files (see --help)");
        if (options.inputs.size() > 1)
            return fail ("several --in files need --out-dir DIR instead of --out FILE");
        // A non-zero jobs value can only come from --jobs, because 0 is refused when --jobs is
        // parsed.
        if (options.jobs != 0)
            return fail ("--jobs applies to renders with --out-dir");
        // By this point output is known to be set. A missing --save-state leaves the default file,
        // which cannot equal it, so this fails only when both options name the same path.
        if (options.output == options.saveStateFile)
            return fail ("--out and --save-state name the same file");
    }

    // Checked after both branches so that either mode refuses --rate when any --in is given. In
    // batch mode this includes a folder, before its files are listed.
    if (options.rateGiven && ! options.inputs.empty())
        return fail ("--rate applies to the demo signal only; a file is rendered at its own rate");

    // On success the error stays empty and the options hold every value read.
    return result;
}
} // namespace render
