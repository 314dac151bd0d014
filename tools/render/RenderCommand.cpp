/*
 * Carries out one command line. It parses the arguments, answers help, version, completion and the
 * preset list, and hands multi-file runs to runBatch. Otherwise it renders one input file, or the
 * demo signal, to one file. For a single render the steps run in a fixed order: output paths are
 * checked, the processor is created and configured, the input is read, the render is written
 * through OutputFiles, then the optional state. publish comes last, after all of these succeeded,
 * and the report follows on standard output. Every error goes to the error stream with the tool's
 * name in front and a failure status.
 */
#include "RenderCommand.h"

#include "BatchRender.h"
#include "DemoSignal.h"
#include "ProductVersion.h"
#include "ProgressBar.h"
#include "RenderJob.h"

namespace render
{
namespace
{
    // Renders of less than a second finish before a bar would be worth looking at.
    constexpr double progressThresholdSeconds = 1.0;

    // Returning the status lets callers write `return fail (...)`. Parse errors pass
    // commandLineError instead of failure.
    int fail (Console& console, const juce::String& message, int status = failure)
    {
        console.err << "vesk-q84d-render: " << message << std::endl;
        return status;
    }

    void listPresets (juce::AudioProcessor& processor, std::ostream& out)
    {
        for (int i = 0; i < processor.getNumPrograms(); ++i)
            out << juce::String (i).paddedLeft (' ', 2) << "  " << processor.getProgramName (i) << "\n";
    }
} // namespace

int runRenderer (const Options& options, Console& console)
{
    // These options are checked in order, so help wins over version, completion and the preset
    // list.
    if (options.showHelp)
    {
        console.out << helpText();
        return success;
    }

    if (options.showVersion)
    {
        console.out << "vesk-q84d-render " << productVersion() << "\n";
        return success;
    }

    if (options.showCompletion)
    {
        console.out << tools::bashCompletion ("vesk-q84d-render", optionDefinitions());
        return success;
    }

    if (options.listPresets)
    {
        // A bare processor with no settings applied is enough to list the factory presets.
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        if (processor == nullptr)
            return fail (console, "the plug-in could not be created");
        listPresets (*processor, console.out);
        return success;
    }

    if (options.isBatch())
        return runBatch (options, console);

    // Where the results go is checked before any work, so that a typing error costs nothing
    // and no file is touched until everything succeeded.
    tools::OutputFiles outputs;
    // The input files and the state file are registered as inputs, so the check sees them
    // alongside the outputs.
    for (const auto& input : options.inputs)
        outputs.addInput (input);
    if (options.stateFile != juce::File())
        outputs.addInput (options.stateFile);
    outputs.addOutput (options.output, "--out");
    if (options.saveStateFile != juce::File())
        outputs.addOutput (options.saveStateFile, "--save-state");
    if (auto checked = outputs.check ({ "--in-place", options.inPlace }); checked.failed())
        return fail (console, checked.getErrorMessage());

    std::unique_ptr<juce::AudioProcessor> processor;
    RenderReport report;
    if (auto result = createConfiguredProcessor (options, processor, report.applied); result.failed())
        return fail (console, result.getErrorMessage());

    AudioData input;
    // Without an input file the demo signal is rendered at the demo rate. report.input stays
    // empty, which the reports show as the demo.
    if (options.inputs.empty())
    {
        input.sampleRate = options.demoRate;
        input.samples = makeDemoSignal (options.demoRate);
    }
    else if (auto read = readAudioFile (options.inputs.front(), input); read.failed())
    {
        return fail (console, read.getErrorMessage());
    }
    else
    {
        report.input = options.inputs.front().getFullPathName();
    }

    const double inputSeconds = input.samples.getNumSamples() / input.sampleRate;
    // The bar shows only on a terminal and only for inputs over a second, so a 0.5 s input renders
    // without one.
    ProgressBar bar (console.err, console.errIsTerminal && inputSeconds > progressThresholdSeconds);
    const auto rendered = renderToFile (*processor, input, options, outputs, options.output, [&bar] (double done) { bar.update (done); }, report);
    // The bar is cleared before any error or report is printed, so no half-drawn bar line mixes
    // with that output.
    bar.clear();
    if (rendered.failed())
        return fail (console, rendered.getErrorMessage());

    juce::MemoryBlock state;
    if (options.saveStateFile != juce::File())
    {
        // The state is taken after the render, from the processor as configured and run.
        processor->getStateInformation (state);
        if (auto written = outputs.write (options.saveStateFile, tools::OutputFiles::bytes (state)); written.failed())
            return fail (console, written.getErrorMessage());
    }

    if (auto published = outputs.publish(); published.failed())
        return fail (console, published.getErrorMessage());

    if (options.json)
        console.out << juce::JSON::toString (reportAsJson (report), true) << std::endl;
    else
        printReport (report, console.out);

    return success;
}

int runCommandLine (const juce::StringArray& arguments, Console& console)
{
    const auto parsed = parseCommandLine (arguments);
    if (! parsed.ok())
        return fail (console, parsed.error, commandLineError);
    return runRenderer (parsed.options, console);
}
} // namespace render
