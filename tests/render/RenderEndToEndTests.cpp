// Whole renders through the real processor, driven through the renderer's command line.

#include "AudioFiles.h"
#include "BatchRender.h"
#include "FrameworkCompatibility.h"
#include "PluginProcessor.h"
#include "RenderCommand.h"
#include "RenderFixture.h"
#include "support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace
{
// An empty subclass of the shared render fixture, so these tests get their own suite name. Helpers
// such as file, folder, run, read and write come from the base.
class RenderEndToEnd : public rendertest::RenderFixture
{
};
using rendertest::RenderRun;
using rendertest::same;
} // namespace

TEST_F (RenderEndToEnd, rendersTheDemoSignalAndSummarisesIt)
{
    // With no --in the renderer makes its own demo signal. The expected length is 6 s of it plus a
    // 0.65 s tail: at 48 kHz that is 288000 + 31200 = 319200 samples.
    const auto output = file ("demo.wav");
    const auto result = run ({ "--out", output.getFullPathName(), "--preset", "Silver Glue" });
    ASSERT_EQ (result.status, 0) << result.err;
    // An empty error stream also rules out warnings on a good render, not only failure.
    EXPECT_TRUE (result.err.empty()) << result.err;

    const auto audio = read (output);
    EXPECT_EQ (audio.sampleRate, 48000.0);
    EXPECT_EQ (audio.samples.getNumChannels(), 2);
    EXPECT_EQ (audio.samples.getNumSamples(), 6 * 48000 + juce::roundToInt (0.65 * 48000));
    // A magnitude above 0.05 shows the output is not silence or near-silence.
    EXPECT_GT (audio.samples.getMagnitude (0, 0, audio.samples.getNumSamples()), 0.05f);

    // These are substring checks on the text summary. The spacing inside labels such as "latency
    // 6 samples" is part of the match, so realigning the summary's columns breaks this test.
    for (const auto* expected : { "length", "48000 Hz", "latency   6 samples", "oversamp. 4x", "Silver Glue", "input     peak",
                                  "output    peak", "largest gain reduction" })
        EXPECT_NE (result.out.find (expected), std::string::npos) << expected << " in\n" << result.out;

    // The folder holds the output and nothing else: no temporary file left over.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (RenderEndToEnd, theJsonSummaryIsOneObject)
{
    // Oversampling 16x, opto 100% and drive 80% are chosen so the compressor clearly works. At
    // 44100 Hz the length is 6 * 44100 + 28665 = 293265 samples.
    const auto result = run ({ "--out", file ("demo.wav").getFullPathName(), "--rate", "44100", "--json",
                               "--set", "oversampling=16x", "--set", "opto=100%", "--set", "drive=80%" });
    ASSERT_EQ (result.status, 0) << result.err;

    // All of stdout is parsed as one value. Any stray line printed beside the JSON makes it stop
    // being an object, and the assertion below fails.
    const auto summary = juce::JSON::parse (juce::String (result.out));
    ASSERT_TRUE (summary.isObject()) << result.out;
    EXPECT_EQ ((double) summary["sampleRate"], 44100.0);
    EXPECT_EQ ((int) summary["channels"], 2);
    // At 16x the reported latency is 6 samples, matching the table in the latency test.
    EXPECT_EQ ((int) summary["latencySamples"], 6);
    EXPECT_EQ (summary["oversampling"].toString(), "16x");
    EXPECT_EQ ((int) summary["lengthSamples"], 6 * 44100 + juce::roundToInt (0.65 * 44100));
    // Latency compensation is on unless --no-latency-compensation is given.
    EXPECT_TRUE ((bool) summary["latencyCompensated"]);
    EXPECT_GT ((double) summary["largestGainReductionDb"], 1.0);
    EXPECT_LT ((double) summary["inputPeakDb"], 0.0);
    // These keys are only checked for presence; their values depend on the signal and the
    // settings.
    for (const auto* key : { "inputRmsDb", "outputPeakDb", "outputRmsDb", "lengthSeconds", "blockSize", "settings" })
        EXPECT_TRUE (summary.hasProperty (key)) << key;
}

TEST_F (RenderEndToEnd, aWavFileComesBackThroughAPresetAsTheProcessorMakesIt)
{
    // A seeded Random(5) makes the noise the same on every run, so the file renders identically
    // each time.
    juce::AudioBuffer<float> input (1, 20000);
    juce::Random random (5);
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.setSample (0, i, 0.5f * std::sin (0.03f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));
    const auto source = file ("mono.wav");
    write (source, input, 44100.0);

    const auto output = file ("processed.wav");
    // --preset "3" is taken as a program number, and --block 300 sets the block size used below.
    const auto result = run ({ "--in", source.getFullPathName(), "--out", output.getFullPathName(),
                               "--preset", "3", "--block", "300" });
    ASSERT_EQ (result.status, 0) << result.err;
    const auto rendered = read (output);
    ASSERT_EQ (rendered.samples.getNumChannels(), 1);
    EXPECT_EQ (rendered.sampleRate, 44100.0);

    // The same through a processor driven by hand: preset 3, mono, blocks of 300.
    VeskSchematicPluginAudioProcessor processor;
    processor.setCurrentProgram (3);
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout must be accepted before prepareToPlay, or the processor would run with its
    // default channel count.
    ASSERT_TRUE (processor.setBusesLayout (mono));
    processor.prepareToPlay (44100.0, 300);
    const int latency = processor.getLatencySamples();
    // Input, tail and latency: 20000 + 28665 + latency samples. The extra latency samples of
    // silence let the delayed tail come out in full.
    const int total = input.getNumSamples() + juce::roundToInt (0.65 * 44100.0) + latency;
    juce::AudioBuffer<float> stream (1, total);
    stream.clear();
    stream.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += 300)
    {
        // Each block aliases the stream at offset start, so processing happens in place and the
        // stream ends up holding the output. The last block is shorter when total is not a
        // multiple of 300.
        juce::AudioBuffer<float> block (stream.getArrayOfWritePointers(), 1, start, juce::jmin (300, total - start));
        processor.processBlock (block, midi);
    }

    // The renderer drops the first latency samples. Its file is therefore total - latency samples
    // long, which is 48665 with the tail at this rate.
    ASSERT_EQ (rendered.samples.getNumSamples(), total - latency);
    // Exact float equality is used, so any rounding between the processor and the file, or any
    // difference in block splitting, fails this loop.
    for (int i = 0; i < rendered.samples.getNumSamples(); ++i)
        ASSERT_EQ (rendered.samples.getSample (0, i), stream.getSample (0, i + latency)) << "sample " << i;
}

TEST_F (RenderEndToEnd, readsAiffAndWritesIntegerSamples)
{
    // Channel 1 runs at twice the frequency of channel 0, so a swap of the two channels would show
    // up in the channel 1 checks.
    juce::AudioBuffer<float> input (2, 4800);
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (i * (ch + 1))));

    const auto source = file ("stereo.aiff");
    {
        juce::AiffAudioFormat aiff;
        std::unique_ptr<juce::OutputStream> stream (source.createOutputStream());
        ASSERT_NE (stream, nullptr);
        const auto writer = vesk::createAudioFormatWriter (aiff, stream, 96000.0, 2, 24);
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples()));
    }

    // The same AIFF is rendered once per integer word length.
    for (const int bits : { 16, 24 })
    {
        const auto output = file ("out" + juce::String (bits) + ".wav");
        const auto result = run ({ "--in", source.getFullPathName(), "--out", output.getFullPathName(),
                                   "--bits", juce::String (bits), "--set", "power=off", "--no-latency-compensation" });
        ASSERT_EQ (result.status, 0) << result.err;

        // The header is read directly because bit depth and the float flag are not part of what
        // read() returns.
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (output.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->bitsPerSample, bits);
        EXPECT_FALSE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->sampleRate, 96000.0);

        // Power off passes the input through untouched, without the latency the host was told
        // about, so the raw stream differs from the input only by the word length.
        const auto rendered = read (output);
        for (int i = 0; i < input.getNumSamples(); i += 97)
            EXPECT_NEAR (rendered.samples.getSample (1, i), input.getSample (1, i), bits == 16 ? 1.0e-4f : 1.0e-6f);
    }
}

TEST_F (RenderEndToEnd, latencyCompensationLinesTheOutputUpWithTheInput)
{
    // At 48 kHz, 50 ms is 2400 samples, so the impulse at 6000 lies well past the ramp.
    const int position = 6000; // past the mixer's 50 ms ramp
    const auto source = file ("impulse.wav");
    // The impulse has amplitude 0.5 and is used for the dry path. The pulse is used for the wet
    // path, where it has a single clear peak.
    write (source, impulse (1, 12000, position, 0.5f), 48000.0);
    const auto pulseSource = file ("pulse.wav");
    write (pulseSource, pulse (12000, position), 48000.0);

    // Each entry is the raw latency for the oversampling choice at the same index in factors.
    const int latencies[] = { 0, 4, 6, 6, 6 };
    const char* factors[] = { "1x", "2x", "4x", "8x", "16x" };

    for (int choice = 0; choice < 5; ++choice)
    {
        const auto factor = juce::String ("oversampling=") + factors[choice];

        // The dry path alone: the impulse lands on its own index, exactly.
        const auto dry = file ("dry.wav");
        ASSERT_EQ (run ({ "--in", source.getFullPathName(), "--out", dry.getFullPathName(), "--set", factor, "--set", "mix=0" }).status, 0);
        const auto dryAudio = read (dry);
        EXPECT_EQ (peakIndex (dryAudio.samples), position) << factors[choice];
        // Exact equality with 0.5 shows that, with mix=0, the dry signal passes at unity gain with
        // no interpolation.
        EXPECT_EQ (dryAudio.samples.getSample (0, position), 0.5f) << factors[choice];

        // The wet path: the pulse's peak lands on its own index.
        const auto wet = file ("wet.wav");
        ASSERT_EQ (run ({ "--in", pulseSource.getFullPathName(), "--out", wet.getFullPathName(), "--set", factor }).status, 0);
        EXPECT_EQ (peakIndex (read (wet).samples), position) << factors[choice];

        // The raw stream keeps the latency.
        const auto raw = file ("raw.wav");
        ASSERT_EQ (run ({ "--in", source.getFullPathName(), "--out", raw.getFullPathName(), "--set", factor, "--set", "mix=0",
                          "--no-latency-compensation" })
                       .status,
                   0);
        // Without compensation the peak moves by the latency. At 2x, for example, it lands at
        // 6004.
        EXPECT_EQ (peakIndex (read (raw).samples), position + latencies[choice]) << factors[choice];
    }
}

TEST_F (RenderEndToEnd, aSavedStateRendersLikeTheSettingsItCameFrom)
{
    // The state file is written by the first render, then read back by the second.
    const auto state = file ("settings.state");
    const auto direct = file ("direct.wav");
    const auto fromState = file ("from-state.wav");

    ASSERT_EQ (run ({ "--out", direct.getFullPathName(), "--rate", "22050", "--set", "drive=35%", "--set", "opto=0.6",
                      "--set", "oversampling=2x", "--save-state", state.getFullPathName() })
                   .status,
               0);
    ASSERT_TRUE (state.existsAsFile());

    // The rate is given again because the comparison needs the same 22050 Hz render. The JSON
    // summary's "2x" shows the state restored the oversampling choice.
    const auto result = run ({ "--out", fromState.getFullPathName(), "--rate", "22050", "--state", state.getFullPathName(), "--json" });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_EQ (juce::JSON::parse (juce::String (result.out))["oversampling"].toString(), "2x");

    const auto a = read (direct), b = read (fromState);
    ASSERT_EQ (a.samples.getNumSamples(), b.samples.getNumSamples());
    // Only channel 0 is compared, with exact equality.
    for (int i = 0; i < a.samples.getNumSamples(); ++i)
        ASSERT_EQ (a.samples.getSample (0, i), b.samples.getSample (0, i)) << "sample " << i;
}

TEST_F (RenderEndToEnd, aUserPresetAndTheProgramTravelThroughTheState)
{
    // The user presets live in a folder under the documents directory. It is wiped before and
    // after so that presets from other runs cannot match or be listed.
    const auto presetsFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Vesk Plugins");
    presetsFolder.deleteRecursively();

    {
        // A preset stored from the editor, in this test's documents folder.
        VeskSchematicPluginAudioProcessor editorSide;
        ASSERT_TRUE (setParameterFromPlainValue (editorSide.apvts, "drive", 0.42f));
        // A plain value of 1 for the oversampling choice is its second entry, which the summary
        // below reports as "2x".
        ASSERT_TRUE (setParameterFromPlainValue (editorSide.apvts, "oversampling", 1.0f));
        editorSide.storeUserPreset ("Hot Tape");
    }

    const auto first = file ("first.state"), second = file ("second.state");
    // The preset name is given in lower case. The lookup ignores case, and the summary reports the
    // stored spelling "Hot Tape". Program 5 is chosen as well, to show both travel together in the
    // state.
    auto result = run ({ "--out", file ("a.wav").getFullPathName(), "--rate", "8000", "--preset", "5",
                         "--user-preset", "hot tape", "--save-state", first.getFullPathName(), "--json" });
    ASSERT_EQ (result.status, 0) << result.err;
    const auto summary = juce::JSON::parse (juce::String (result.out));
    EXPECT_EQ (summary["userPreset"].toString(), "Hot Tape");
    EXPECT_EQ (summary["oversampling"].toString(), "2x");

    // The state carries the program, the user preset's name and its values.
    juce::MemoryBlock saved;
    ASSERT_TRUE (first.loadFileAsData (saved));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("currentProgram"), "5");
    EXPECT_EQ (xml->getStringAttribute ("currentUserPresetName"), "Hot Tape");
    const auto* drive = xml->getChildByAttribute ("id", "drive");
    ASSERT_NE (drive, nullptr);
    // The drive entry keeps the value 0.42 that was set in the editor, within 1e-6.
    EXPECT_NEAR (drive->getDoubleAttribute ("value"), 0.42, 1.0e-6);

    // Restored and saved again, nothing is lost.
    result = run ({ "--out", file ("b.wav").getFullPathName(), "--rate", "8000", "--state", first.getFullPathName(),
                    "--save-state", second.getFullPathName() });
    ASSERT_EQ (result.status, 0) << result.err;
    juce::MemoryBlock savedAgain;
    ASSERT_TRUE (second.loadFileAsData (savedAgain));
    // Byte equality of the two blocks means restoring and saving again drops or changes nothing.
    EXPECT_EQ (savedAgain, saved);

    // A name that is not stored is refused before anything is rendered.
    result = run ({ "--out", file ("c.wav").getFullPathName(), "--user-preset", "Cold Tape" });
    EXPECT_EQ (result.status, 1);
    EXPECT_NE (result.err.find ("unknown user preset \"Cold Tape\"; the user presets are: Hot Tape"), std::string::npos) << result.err;
    EXPECT_FALSE (file ("c.wav").exists());

    presetsFolder.deleteRecursively();
}

TEST_F (RenderEndToEnd, aUserPresetIsFoundByNameInAnyLetterCaseUnderEveryLocale)
{
    const auto presetsFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Vesk Plugins");
    presetsFolder.deleteRecursively();
    {
        VeskSchematicPluginAudioProcessor editorSide;
        // The non-ASCII name needs case folding beyond ASCII to be found in lower case. "MIX"
        // checks plain ASCII folding as well.
        for (const auto* name : { u8"ÄRGER ÜBER ÖL", "MIX" })
            ASSERT_TRUE (editorSide.storeUserPreset (juce::CharPointer_UTF8 (name)).wasOk());
    }

    for (const auto* localeName : testsupport::namingLocales)
    {
        // Each locale from the support list is switched in before the lookups, so the name
        // matching must give the same answer under every locale.
        VESK_USE_LOCALE (locale, localeName);
        for (const auto& [asked, stored] : { std::pair { u8"ärger über öl", u8"ÄRGER ÜBER ÖL" }, std::pair { "mix", "MIX" } })
        {
            const auto result = run ({ "--out", file ("a.wav").getFullPathName(), "--rate", "8000", "--user-preset",
                                       juce::CharPointer_UTF8 (asked), "--json" });
            ASSERT_EQ (result.status, 0) << localeName << ": " << result.err;
            // The summary always reports the stored spelling, whatever case was asked for.
            EXPECT_EQ (juce::JSON::parse (juce::String (result.out))["userPreset"].toString(), juce::String (juce::CharPointer_UTF8 (stored)))
                << localeName;
        }
    }
    presetsFolder.deleteRecursively();
}

TEST_F (RenderEndToEnd, badInputIsRefusedWithAMessageAndNoOutputFile)
{
    const auto text = file ("notes.txt");
    // A text file gives inputs that exist but hold no audio or state.
    ASSERT_TRUE (text.replaceWithText ("these are not samples"));
    const auto unreadable = file ("locked.wav");
    write (unreadable, impulse (1, 100, 10, 0.5f), 48000.0);
    ASSERT_TRUE (unreadable.setReadOnly (true));
    ::chmod (unreadable.getFullPathName().toRawUTF8(), 0);
    const bool canStillRead = unreadable.createInputStream() != nullptr; // true when run as root

    const auto goodState = file ("good.state");
    ASSERT_EQ (run ({ "--out", file ("seed.wav").getFullPathName(), "--rate", "8000", "--save-state", goodState.getFullPathName() }).status, 0);
    // The seed render exists only to produce a good state. Deleting its output keeps the final
    // folder listing limited to the test's own inputs.
    file ("seed.wav").deleteFile();
    juce::MemoryBlock truncatedState;
    goodState.loadFileAsData (truncatedState);
    // Halving the size cuts the binary state block in the middle, so it must be refused as not a
    // state block.
    truncatedState.setSize (truncatedState.getSize() / 2);
    const auto truncated = file ("truncated.state");
    ASSERT_TRUE (truncated.replaceWithData (truncatedState.getData(), truncatedState.getSize()));
    const auto foreignXml = file ("foreign.state");
    {
        juce::MemoryBlock block;
        // This is a well-formed state block whose XML root is some other element, so the renderer
        // has to check the content as well as the framing.
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), block);
        ASSERT_TRUE (foreignXml.replaceWithData (block.getData(), block.getSize()));
    }

    struct
    {
        const char* name;
        juce::StringArray arguments;
        const char* message;
        // Status 2 marks argument range errors, as with --block. Status 1 marks every other
        // refusal in this table.
        int status;
    } const cases[] = {
        { "missing input", { "--in", file ("absent.wav").getFullPathName() }, "no such file", 1 },
        { "input is a folder", { "--in", folder.getFullPathName() }, "it is a folder", 1 },
        { "unknown format", { "--in", text.getFullPathName() }, "not a WAV or AIFF file", 1 },
        { "unknown parameter", { "--set", "warmth=3" }, "unknown parameter \"warmth\"", 1 },
        { "unreadable text", { "--set", "mix=lots" }, "parameter \"mix\" cannot read \"lots\"", 1 },
        { "unreadable trailing text", { "--set", "input=3 volts" }, "parameter \"input\" cannot read \"3 volts\"", 1 },
        { "unknown choice", { "--set", "oversampling=32x" }, "parameter \"oversampling\" cannot read \"32x\"", 1 },
        { "unknown preset name", { "--preset", "Loud Please" }, "unknown preset \"Loud Please\"", 1 },
        { "unknown preset number", { "--preset", "33" }, "unknown preset \"33\"", 1 },
        { "block too small", { "--block", "0" }, "--block must be a whole number from 1 to 8192", 2 },
        { "block too large", { "--block", "8193" }, "--block must be a whole number from 1 to 8192", 2 },
        { "state file of text", { "--state", text.getFullPathName() }, "is not a state block", 1 },
        { "truncated state", { "--state", truncated.getFullPathName() }, "is not a state block", 1 },
        { "state of another kind", { "--state", foreignXml.getFullPathName() }, "is not a state block", 1 },
        { "missing state file", { "--state", file ("absent.state").getFullPathName() }, "no such file", 1 },
        { "output folder missing", { "--rate", "8000" }, "does not exist", 1 },
        { "state target folder missing", { "--save-state", file ("no-such-folder").getChildFile ("s.state").getFullPathName() }, "does not exist", 1 },
    };

    for (const auto& c : cases)
    {
        // Only this case moves the output into a missing folder. Every other case writes into the
        // test folder, so a missing output folder cannot be the cause of their refusal.
        const bool isOutputCase = juce::String (c.name) == "output folder missing";
        const auto output = isOutputCase ? file ("no-such-folder").getChildFile ("out.wav") : file ("out.wav");
        // Each case's arguments are copied and --out is appended, because the table is const.
        auto arguments = c.arguments;
        arguments.add ("--out");
        arguments.add (output.getFullPathName());

        const auto result = run (arguments);
        EXPECT_EQ (result.status, c.status) << c.name;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << c.name << ": " << result.err;
        // No case may leave its output behind, and no summary may appear on stdout for a refused
        // run.
        EXPECT_FALSE (output.exists()) << c.name;
        EXPECT_TRUE (result.out.empty()) << c.name;
    }

    // The unreadable-input case runs only when the permission change actually denies reading.
    if (! canStillRead)
    {
        const auto result = run ({ "--in", unreadable.getFullPathName(), "--out", file ("out.wav").getFullPathName() });
        EXPECT_EQ (result.status, 1);
        EXPECT_NE (result.err.find ("cannot read input file"), std::string::npos) << result.err;
        EXPECT_FALSE (file ("out.wav").exists());
    }
    ::chmod (unreadable.getFullPathName().toRawUTF8(), 0644);

    // Nothing but the test's own files: no temporary file of a failed render is left.
    juce::StringArray names;
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (child.getFileName());
    // The names are sorted case-sensitively. The expected string lists all five files that should
    // remain, so any leftover output or temporary file makes it differ.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "foreign.state,good.state,locked.wav,notes.txt,truncated.state");
}

TEST_F (RenderEndToEnd, theExecutableReportsThroughItsExitStatus)
{
    // The built executable is started as a child process here, unlike run(), so that its real exit
    // status is checked.
    juce::ChildProcess help;
    ASSERT_TRUE (help.start (juce::StringArray { VESK_RENDER_EXECUTABLE, "--help" }));
    // Output is read until the child closes it, and only then does the test wait for the exit.
    const auto helpText = help.readAllProcessOutput();
    ASSERT_TRUE (help.waitForProcessToFinish (60000)); // the exit code is only known then
    EXPECT_EQ (help.getExitCode(), 0u);
    EXPECT_TRUE (helpText.contains ("--no-latency-compensation"));

    juce::ChildProcess bad;
    const auto output = file ("never.wav");
    // The refused run must exit with status 2 and create no output file.
    ASSERT_TRUE (bad.start (juce::StringArray { VESK_RENDER_EXECUTABLE, "--out", output.getFullPathName(), "--block", "0" }));
    // The child's output captures stderr as well as stdout, which is where the block-size message
    // appears.
    const auto message = bad.readAllProcessOutput();
    ASSERT_TRUE (bad.waitForProcessToFinish (60000));
    EXPECT_EQ (bad.getExitCode(), 2u);
    EXPECT_TRUE (message.contains ("--block must be a whole number from 1 to 8192")) << message;
    EXPECT_FALSE (output.exists());
}

TEST_F (RenderEndToEnd, aBatchNamesItsOutputsWithoutEverTakingAnInputsName)
{
    const auto takes = file ("takes"), other = file ("other"), empty = file ("empty");
    // The folder "sub" holds c.wav, which must not be taken: only files directly inside a given
    // folder are used.
    for (const auto& dir : { takes, other, empty, takes.getChildFile ("sub") })
        ASSERT_TRUE (dir.createDirectory());
    // Earlier renders and a leftover temporary file lie among the takes, and the batch
    // writes into the takes' own folder. B.wav and b.wav are two files here, but their
    // outputs would be one on a FAT drive.
    for (const auto& name : { "b.wav", "B.wav", "a.AIFF", "notes.txt", "sub/c.wav", "a-q84d.wav", "b-Q84D-2.wav", ".b.wav.0000abcd.vesk-partial" })
        ASSERT_TRUE (takes.getChildFile (name).replaceWithText ("x"));
    // link.wav points at b.wav, and the expected plan treats both as one input.
    ASSERT_TRUE (takes.getChildFile ("b.wav").createSymbolicLink (takes.getChildFile ("link.wav"), true));
    ASSERT_TRUE (other.getChildFile ("a.wav").replaceWithText ("x"));
    ASSERT_TRUE (empty.getChildFile ("notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (empty.getChildFile ("old-q84d.wav").replaceWithText ("x"));

    std::vector<render::BatchItem> items;
    // b.wav is given three times: through its folder, by name and through a link.
    ASSERT_TRUE (render::planBatch ({ takes, other.getChildFile ("a.wav"), takes.getChildFile ("b.wav") }, takes, items).wasOk());

    // This is the expected order and naming. B.wav sorts before a.AIFF and b.wav. b.wav gets "-2"
    // because "b-q84d.wav" would be the same file as B's output on a case-insensitive drive.
    // other/a.wav gets "-2" because a.AIFF already claims "a-q84d.wav". The files a-q84d.wav,
    // b-Q84D-2.wav, notes.txt and the partial file, found through the folder, are not inputs.
    const std::pair<juce::File, const char*> expected[] = {
        { takes.getChildFile ("B.wav"), "B-q84d.wav" },
        { takes.getChildFile ("a.AIFF"), "a-q84d.wav" },
        { takes.getChildFile ("b.wav"), "b-q84d-2.wav" },
        { other.getChildFile ("a.wav"), "a-q84d-2.wav" },
    };
    ASSERT_EQ (items.size(), std::size (expected));
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].input, expected[i].first) << i;
        EXPECT_EQ (items[i].output, takes.getChildFile (expected[i].second)) << i;
    }

    // A file named like an output is still rendered when the user names it.
    ASSERT_TRUE (render::planBatch ({ takes.getChildFile ("a-q84d.wav") }, takes, items).wasOk());
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].output, takes.getChildFile ("a-q84d-q84d.wav"));

    // The folder "empty" holds only a text file and an output-named file, so it yields no inputs.
    // The whole call then fails, even though "other" holds a.wav.
    const auto result = render::planBatch ({ other, empty }, takes, items);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("holds no WAV or AIFF files")) << result.getErrorMessage();
}

TEST_F (RenderEndToEnd, aBatchRendersEachFileAsAloneAndReportsTheBadOne)
{
    const auto inputs = file ("in");
    ASSERT_TRUE (inputs.createDirectory());
    // The two files differ in channel count, length, rate and bit depth (24 bits for two.wav).
    // Sharing state between files would therefore show up.
    juce::AudioBuffer<float> mono (1, 13000), stereo (2, 12000);
    juce::Random random (11);
    for (int i = 0; i < mono.getNumSamples(); ++i)
        mono.setSample (0, i, 0.6f * std::sin (0.02f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            stereo.setSample (ch, i, 0.4f * std::sin (0.011f * (float) (i * (ch + 2))));
    write (inputs.getChildFile ("one.wav"), mono, 44100.0);
    write (inputs.getChildFile ("two.wav"), stereo, 48000.0, 24);
    const auto broken = inputs.getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio at all"));

    const juce::StringArray settings { "--preset", "3", "--set", "drive=60%", "--block", "300" };
    const auto out = file ("out");

    // A setting that cannot be used stops the batch before anything is written.
    auto result = run ({ "--in", inputs.getFullPathName(), "--out-dir", out.getFullPathName(), "--set", "warmth=3" });
    EXPECT_EQ (result.status, 1);
    EXPECT_NE (result.err.find ("unknown parameter \"warmth\""), std::string::npos) << result.err;
    EXPECT_TRUE (result.out.empty());
    EXPECT_FALSE (out.exists());

    auto arguments = juce::StringArray { "--in", inputs.getFullPathName(), "--out-dir", out.getFullPathName(), "--jobs", "2", "--json" };
    arguments.addArray (settings);
    result = run (arguments);
    EXPECT_EQ (result.status, 1);
    // A batch with any failed file exits with status 1, and the count of failures goes to stderr.
    EXPECT_NE (result.err.find ("1 of 3 files failed"), std::string::npos) << result.err;

    // One JSON object per line, one line per file.
    std::map<juce::String, juce::var> lines;
    for (const auto& line : juce::StringArray::fromLines (juce::String (result.out).trim()))
    {
        const auto summary = juce::JSON::parse (line);
        ASSERT_TRUE (summary.isObject()) << line;
        lines[juce::File (summary["input"].toString()).getFileName()] = summary;
    }
    ASSERT_EQ (lines.size(), 3u) << result.out;
    EXPECT_EQ (lines["broken.wav"]["status"].toString(), "failed");
    EXPECT_TRUE (lines["broken.wav"]["error"].toString().contains ("not a WAV or AIFF file"));
    for (const auto* name : { "one.wav", "two.wav" })
    {
        EXPECT_EQ (lines[name]["status"].toString(), "ok") << name;
        // Every file reports the same preset, because the settings apply to the whole batch.
        EXPECT_EQ (lines[name]["preset"], lines["one.wav"]["preset"]) << name;
    }
    EXPECT_EQ ((int) lines["one.wav"]["channels"], 1);
    EXPECT_EQ ((double) lines["two.wav"]["sampleRate"], 48000.0);

    // The bad file leaves nothing, not even a temporary file.
    juce::StringArray written;
    for (const auto& child : out.findChildFiles (juce::File::findFilesAndDirectories, false))
        written.add (child.getFileName());
    written.sort (false);
    EXPECT_EQ (written.joinIntoString (","), "one-q84d.wav,two-q84d.wav");

    // Each output is byte for byte what the same file renders to on its own.
    for (const auto* name : { "one", "two" })
    {
        const auto alone = file (juce::String (name) + "-alone.wav");
        auto single = juce::StringArray { "--in", inputs.getChildFile (juce::String (name) + ".wav").getFullPathName(), "--out", alone.getFullPathName() };
        single.addArray (settings);
        ASSERT_EQ (run (single).status, 0) << name;
        // Identical bytes show that a file rendered in a batch, with other files and two jobs,
        // comes out exactly as it does alone.
        EXPECT_TRUE (out.getChildFile (juce::String (name) + "-q84d.wav").hasIdenticalContentTo (alone)) << name;
    }

    // As text, with a job per core: one line per file, and the same status.
    arguments = { "--in", inputs.getFullPathName(), "--out-dir", file ("out-text").getFullPathName() };
    arguments.addArray (settings);
    result = run (arguments);
    EXPECT_EQ (result.status, 1);
    auto textLines = juce::StringArray::fromLines (juce::String (result.out).trim());
    // Sorting puts "failed  " before "ok      " and then one.wav before two.wav.
    textLines.sort (false);
    ASSERT_EQ (textLines.size(), 3) << result.out;
    EXPECT_TRUE (textLines[0].startsWith ("failed  " + broken.getFullPathName() + ": ")) << textLines[0];
    EXPECT_TRUE (textLines[1].startsWith ("ok      " + inputs.getChildFile ("one.wav").getFullPathName() + " -> "
                                          + file ("out-text").getChildFile ("one-q84d.wav").getFullPathName()))
        << textLines[1];
    // 12000 samples at 48000 Hz is 0.25 s, plus the 0.65 s tail, giving 0.900 s.
    EXPECT_TRUE (textLines[2].contains ("two-q84d.wav (0.900 s, 48000 Hz, stereo")) << textLines[2];
}

// A render is offline, so "When rendering" decides its factor where it is higher than the
// parameter's: at 1x and 4x with 16x, the render is the 16x render sample for sample, with its
// latency; a state carrying the setting renders so too, and the option replaces the state's.
TEST_F (RenderEndToEnd, theRenderFactorRendersAsThatFactor)
{
    // Each render adds the same drive and opto settings and returns both the samples and the
    // parsed JSON summary.
    const auto renderWith = [this] (const juce::String& name, juce::StringArray arguments)
    {
        const auto output = file (name + ".wav");
        arguments.addArray ({ "--out", output.getFullPathName(), "--json", "--set", "drive=70%", "--set", "opto=60%" });
        const auto result = run (arguments);
        EXPECT_EQ (result.status, 0) << result.err;
        return std::make_pair (read (output).samples, juce::JSON::parse (juce::String (result.out)));
    };
    // The reference render at 16x reports 6 samples of latency.
    const auto [sixteen, sixteenSummary] = renderWith ("sixteen", { "--set", "oversampling=16x" });
    EXPECT_EQ ((int) sixteenSummary["latencySamples"], 6);

    for (const juce::String playback : { "1x", "4x" })
    {
        SCOPED_TRACE (playback);
        // The playback factor stays 1x or 4x while the render runs at 16x. The summary reports the
        // parameter as "oversampling" and the factor actually used as "renderOversampling". The
        // state saved here is reused just below.
        const auto [raised, summary] = renderWith ("raised-" + playback, { "--set", "oversampling=" + playback,
                                                                            "--render-oversampling", "16x",
                                                                            "--save-state", file ("raised.state").getFullPathName() });
        EXPECT_TRUE (same (raised, sixteen));
        // The latency is the 16x one: 6 samples, even when playback is at 1x, which has none.
        EXPECT_EQ ((int) summary["latencySamples"], 6);
        EXPECT_EQ (summary["oversampling"].toString(), playback);
        EXPECT_EQ (summary["renderOversampling"].toString(), "16x");

        const auto [fromState, stateSummary] = renderWith ("state-" + playback, { "--state", file ("raised.state").getFullPathName() });
        EXPECT_TRUE (same (fromState, sixteen)) << "the saved state keeps the setting";

        const auto [overridden, overriddenSummary] = renderWith ("same-" + playback, { "--state", file ("raised.state").getFullPathName(),
                                                                                        "--render-oversampling", "same" });
        const auto [plain, plainSummary] = renderWith ("plain-" + playback, { "--set", "oversampling=" + playback });
        EXPECT_TRUE (same (overridden, plain)) << "the option replaces the state's setting";
        EXPECT_EQ (overriddenSummary["renderOversampling"].toString(), playback);
    }

    const auto bad = run ({ "--out", file ("bad.wav").getFullPathName(), "--render-oversampling", "32x" });
    // Status 2, as for other argument values out of range. The message names the accepted values.
    EXPECT_EQ (bad.status, 2);
    EXPECT_NE (bad.err.find ("--render-oversampling must be same, 8x or 16x"), std::string::npos) << bad.err;
}

// "Match level" on the command line: the render is the plain render times one constant, the
// correction, from the first sample (the renderer prepares, and the correction is worked out
// there); a saved state keeps it, and the option replaces the state's.
TEST_F (RenderEndToEnd, matchLevelScalesTheRenderByOneConstant)
{
    const auto renderWith = [this] (const juce::String& name, juce::StringArray arguments)
    {
        const auto output = file (name + ".wav");
        arguments.addArray ({ "--out", output.getFullPathName(), "--set", "drive=80%", "--set", "opto=60%", "--set", "input=6" });
        const auto result = run (arguments);
        EXPECT_EQ (result.status, 0) << result.err;
        return read (output).samples;
    };

    // The two renders share every setting and differ only in match level.
    const auto plain = renderWith ("plain", {});
    const auto matched = renderWith ("matched", { "--match-level", "on", "--save-state", file ("matched.state").getFullPathName() });
    ASSERT_EQ (matched.getNumSamples(), plain.getNumSamples());

    // The loudest sample of channel 0 is used for the ratio, so the division is not by a value
    // near zero.
    int loudest = 0;
    for (int i = 0; i < plain.getNumSamples(); ++i)
        if (std::abs (plain.getSample (0, i)) > std::abs (plain.getSample (0, loudest)))
            loudest = i;
    const double correction = (double) matched.getSample (0, loudest) / (double) plain.getSample (0, loudest);
    // An absolute log10 above 0.05 means the level changed by more than about 1 dB (a factor of
    // 10^0.05, about 1.12).
    EXPECT_GT (std::abs (std::log10 (correction)), 0.05) << "the setting changes the level";
    // Every sample on every channel must equal the plain sample times the one correction, within
    // 1e-6. The correction therefore applies from the first sample, with no ramp.
    for (int ch = 0; ch < plain.getNumChannels(); ++ch)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_NEAR (matched.getSample (ch, i), plain.getSample (ch, i) * correction, 1.0e-6)
                << "channel " << ch << ", sample " << i;

    // The saved state keeps match level on, and the command-line option turns it off again.
    const auto fromState = renderWith ("state", { "--state", file ("matched.state").getFullPathName() });
    EXPECT_TRUE (same (fromState, matched)) << "the saved state keeps the setting";
    const auto overridden = renderWith ("off", { "--state", file ("matched.state").getFullPathName(), "--match-level", "off" });
    EXPECT_TRUE (same (overridden, plain)) << "the option replaces the state's setting";

    // A value other than on or off is refused with status 2.
    const auto bad = run ({ "--out", file ("bad.wav").getFullPathName(), "--match-level", "maybe" });
    EXPECT_EQ (bad.status, 2);
    EXPECT_NE (bad.err.find ("--match-level must be on or off"), std::string::npos) << bad.err;
}
