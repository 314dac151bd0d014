/*
 * Creates and configures the processor, renders one input through it into a WAV written through
 * OutputFiles, and fills a RenderReport. That report can be printed as a multi-line summary, as a
 * JSON object, or as one "ok" line per file. renderToFile fills the report's render fields only
 * after the write succeeded. The applied presets and settings come separately, from
 * createConfiguredProcessor.
 */
#include "RenderJob.h"

#include "PluginProcessor.h"

namespace render
{
namespace
{
    // Silence, a gain of 0, becomes JSON null rather than the -1000 floor. For example, 0.5 gives
    // about -6.02.
    juce::var decibelsOrNull (float gain)
    {
        return gain > 0.0f ? juce::var (juce::Decibels::gainToDecibels (static_cast<double> (gain), -1000.0)) : juce::var();
    }

    // The text counterpart: 1.0 gives "0.00 dBFS", and 0 gives "-inf dBFS".
    juce::String decibelText (float gain)
    {
        return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain, -1000.0f), 2) + " dBFS" : "-inf dBFS";
    }

    // Empty when no parameter has that ID, which leaves report.oversampling empty.
    juce::String parameterText (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (withId->paramID == id)
                    return withId->getCurrentValueAsText();
        return {};
    }

    // For example, 24 gives "24-bit WAV".
    juce::String formatText (int bits)
    {
        return bits == 32 ? juce::String ("32-bit float WAV") : juce::String (bits) + "-bit WAV";
    }

    juce::String inputText (const RenderReport& report)
    {
        return report.input.isEmpty() ? juce::String ("demo signal") : report.input;
    }
} // namespace

juce::Result createConfiguredProcessor (const Options& options,
                                        std::unique_ptr<juce::AudioProcessor>& processor,
                                        AppliedSettings& applied)
{
    // The unique_ptr takes ownership of the created processor. A null result fails before any
    // setting is applied.
    processor.reset (createPluginFilter());
    if (processor == nullptr)
        return juce::Result::fail ("the plug-in could not be created");
    return applySettings (*processor, options, applied);
}

juce::Result renderToFile (juce::AudioProcessor& processor,
                           const AudioData& input,
                           const Options& options,
                           tools::OutputFiles& outputs,
                           const juce::File& output,
                           const std::function<void (double)>& progress,
                           RenderReport& report)
{
    RenderResult rendered;
    // The tail is rendered, because renderTail keeps its default.
    if (auto result = renderThrough (processor, input.samples, input.sampleRate, options.blockSize,
                                     options.compensateLatency, rendered, progress);
        result.failed())
        return result;

    // The file is written before the report is filled, so a failed write leaves the render fields
    // as they were.
    if (auto written = outputs.write (output, wavContent (rendered.audio, input.sampleRate, options.bits)); written.failed())
        return written;

    report.output = output;
    report.bits = options.bits;
    report.sampleRate = input.sampleRate;
    report.channels = rendered.audio.getNumChannels();
    report.lengthSamples = rendered.audio.getNumSamples();
    report.tailSeconds = processor.getTailLengthSeconds();
    report.blockSize = options.blockSize;
    report.latencySamples = rendered.latencySamples;
    report.latencyCompensated = options.compensateLatency;
    report.oversampling = parameterText (processor, "oversampling");
    if (auto* plugin = dynamic_cast<VeskSchematicPluginAudioProcessor*> (&processor))
    {
        // renderOversampling is filled only when the playback choice was found by name and the
        // render choice differs from it.
        const int playback = oversamplingChoiceNames.indexOf (report.oversampling);
        const int renderedChoice = oversamplingChoiceFor (playback, plugin->getRenderOversampling(), true);
        if (playback >= 0 && renderedChoice != playback)
            report.renderOversampling = oversamplingChoiceNames[renderedChoice];
    }
    report.inputLevels = measureLevels (input.samples);
    // The output's levels cover the tail and leave out any removed latency, so they span more
    // samples than the input's.
    report.outputLevels = measureLevels (rendered.audio);
    report.largestGainReductionDb = rendered.largestGainReductionDb;
    return juce::Result::ok();
}

juce::var reportAsJson (const RenderReport& report)
{
    // The returned var holds the reference-counted object, so nothing here deletes it.
    auto* summary = new juce::DynamicObject();
    summary->setProperty ("input", report.input.isEmpty() ? juce::var ("demo") : juce::var (report.input));
    summary->setProperty ("output", report.output.getFullPathName());
    summary->setProperty ("format", formatText (report.bits));
    summary->setProperty ("sampleRate", report.sampleRate);
    summary->setProperty ("channels", report.channels);
    summary->setProperty ("lengthSamples", report.lengthSamples);
    summary->setProperty ("lengthSeconds", report.lengthSamples / report.sampleRate);
    summary->setProperty ("tailSeconds", report.tailSeconds);
    summary->setProperty ("blockSize", report.blockSize);
    summary->setProperty ("latencySamples", report.latencySamples);
    summary->setProperty ("latencyCompensated", report.latencyCompensated);
    summary->setProperty ("oversampling", report.oversampling);
    // Falls back to the playback setting, so the field is never left empty when oversampling has a
    // value.
    summary->setProperty ("renderOversampling", report.renderOversampling.isEmpty() ? report.oversampling : report.renderOversampling);
    const auto& applied = report.applied;
    // Presets that were not used become JSON null.
    summary->setProperty ("preset", applied.presetName.isEmpty() ? juce::var() : juce::var (applied.presetName));
    summary->setProperty ("userPreset", applied.userPresetName.isEmpty() ? juce::var() : juce::var (applied.userPresetName));
    juce::Array<juce::var> changes;
    for (const auto& change : applied.changes)
        changes.add (change);
    summary->setProperty ("settings", changes);
    summary->setProperty ("inputPeakDb", decibelsOrNull (report.inputLevels.peak));
    summary->setProperty ("inputRmsDb", decibelsOrNull (report.inputLevels.rms));
    summary->setProperty ("outputPeakDb", decibelsOrNull (report.outputLevels.peak));
    summary->setProperty ("outputRmsDb", decibelsOrNull (report.outputLevels.rms));
    summary->setProperty ("largestGainReductionDb", report.largestGainReductionDb);
    return juce::var (summary);
}

void printReport (const RenderReport& report, std::ostream& out)
{
    const auto& applied = report.applied;
    out << "rendered  " << inputText (report) << " -> " << report.output.getFullPathName() << " (" << formatText (report.bits) << ")\n";
    out << "length    " << juce::String (report.lengthSamples / report.sampleRate, 3) << " s (" << report.lengthSamples << " samples, "
        << (report.channels == 1 ? "mono" : "stereo") << ", including the " << juce::String (report.tailSeconds, 2) << " s tail)\n";
    out << "rate      " << juce::String (report.sampleRate, 0) << " Hz, blocks of " << report.blockSize << "\n";
    out << "latency   " << report.latencySamples << " samples, "
        << (report.latencyCompensated ? "removed from the start" : "kept in the output") << "\n";
    out << "oversamp. " << report.oversampling
        << (report.renderOversampling.isEmpty() ? juce::String() : ", rendered at " + report.renderOversampling) << "\n";
    if (applied.presetName.isNotEmpty())
        out << "preset    " << applied.presetName << "\n";
    if (applied.userPresetName.isNotEmpty())
        out << "preset    " << applied.userPresetName << " (user preset)\n";
    for (const auto& change : applied.changes)
        out << "set       " << change << "\n";
    out << "input     peak " << decibelText (report.inputLevels.peak) << ", RMS " << decibelText (report.inputLevels.rms) << "\n";
    out << "output    peak " << decibelText (report.outputLevels.peak) << ", RMS " << decibelText (report.outputLevels.rms) << "\n";
    out << "largest gain reduction " << juce::String (report.largestGainReductionDb, 2) << " dB\n";
    // The clipping note appears for integer formats only. For example, a peak of 1.2 at 24 bits
    // gets it, but 32-bit float does not.
    if (report.bits != 32 && report.outputLevels.peak > 1.0f)
        out << "note      the output peaks above full scale and is clipped in " << report.bits << "-bit samples\n";
    out << std::flush;
}

// The same facts as printReport, cut down to a single line that starts with "ok".
juce::String reportLine (const RenderReport& report)
{
    auto line = "ok      " + inputText (report) + " -> " + report.output.getFullPathName() + " ("
                + juce::String (report.lengthSamples / report.sampleRate, 3) + " s, " + juce::String (report.sampleRate, 0) + " Hz, "
                + (report.channels == 1 ? "mono" : "stereo") + ", output peak " + decibelText (report.outputLevels.peak)
                + ", largest gain reduction " + juce::String (report.largestGainReductionDb, 2) + " dB)";
    if (report.bits != 32 && report.outputLevels.peak > 1.0f)
        line << ", clipped in " << report.bits << "-bit samples";
    return line;
}
} // namespace render
