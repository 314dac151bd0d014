/*
 * Expands the inputs, with folders taken one level deep, into a de-duplicated list of input files,
 * each given a unique "-q84d" WAV name in the output folder. It then renders them on worker
 * threads, at most one per core or --jobs at a time. runBatch checks every input and output and
 * configures the settings before any thread starts. A polling loop on the calling thread starts
 * jobs and joins the finished ones. It publishes each output as soon as its job finishes and
 * reports it through BatchConsole, as text or JSON lines, with a progress bar on the error stream.
 */
#include "BatchRender.h"

#include "ProgressBar.h"
#include "persistence/NameFolding.h"
#include "RenderJob.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace render
{
namespace
{
    bool isAudioFileName (const juce::File& file)
    {
        return file.hasFileExtension ("wav;wave;aif;aiff");
    }

    // NAME-q84d.wav, NAME-q84d-2.wav ...: an earlier batch's output, in any letter case.
    bool isBatchOutputName (const juce::File& file)
    {
        // "Song-Q84D-3.wav" folds to "song-q84d-3", the "-3" is dropped, and it counts as an
        // output. "Song-2.wav" keeps its number and does not count. Only .wav names count, so an
        // AIFF ending in -q84d stays an input.
        auto stem = vesk::foldCase (file.getFileNameWithoutExtension());
        const auto numbered = stem.fromLastOccurrenceOf ("-", false, false);
        if (numbered.isNotEmpty() && numbered.containsOnly ("0123456789") && stem.endsWith ("-q84d-" + numbered))
            stem = stem.dropLastCharacters (numbered.length() + 1);
        return file.hasFileExtension ("wav") && stem.endsWith ("-q84d");
    }

    // What a folder stands for: its audio files, without the renderer's own outputs and
    // temporary files, so that running a batch twice never renders its renders.
    bool isBatchInput (const juce::File& file)
    {
        return isAudioFileName (file) && ! isBatchOutputName (file) && ! tools::isTemporaryFileName (file.getFileName());
    }

    // One file of the batch. The processor is created and configured on the calling
    // thread; reading, rendering and writing happen on the job's own thread.
    struct Job
    {
        // The job thread writes progress and result, and the main thread reads them. finished is
        // set only after result, and the thread is joined before result is read.
        BatchItem item;
        std::unique_ptr<juce::AudioProcessor> processor;
        RenderReport report;
        juce::Result result = juce::Result::ok();
        std::atomic<double> progress { 0.0 };
        std::atomic<bool> finished { false };
        std::thread thread;
    };

    // A read failure skips the render. finished and the signal always come last, whatever the
    // outcome.
    void renderJob (Job& job, const Options& options, tools::OutputFiles& outputs, juce::WaitableEvent& finishedOne)
    {
        AudioData input;
        job.result = readAudioFile (job.item.input, input);
        if (job.result.wasOk())
            job.result = renderToFile (*job.processor, input, options, outputs, job.item.output,
                                       [&job] (double done) { job.progress = done; }, job.report);
        job.finished = true;
        finishedOne.signal();
    }

    class BatchConsole
    {
    public:
        BatchConsole (Console& c, bool jsonLines, size_t numFiles)
            : console (c), json (jsonLines), total (numFiles), bar (c.err, c.errIsTerminal)
        {
        }

        void succeeded (const RenderReport& report)
        {
            if (json)
            {
                auto summary = reportAsJson (report);
                summary.getDynamicObject()->setProperty ("status", "ok");
                print (juce::JSON::toString (summary, true));
            }
            else
            {
                print (reportLine (report));
            }
        }

        void failed (const BatchItem& item, const juce::String& message)
        {
            ++numFailed;
            if (json)
            {
                auto* summary = new juce::DynamicObject();
                summary->setProperty ("status", "failed");
                summary->setProperty ("input", item.input.getFullPathName());
                summary->setProperty ("output", item.output.getFullPathName());
                summary->setProperty ("error", message);
                print (juce::JSON::toString (juce::var (summary), true));
            }
            else
            {
                print ("failed  " + item.input.getFullPathName() + ": " + message);
            }
        }

        void showProgress (double filesDone)
        {
            // The label counts the lines printed so far. The bar fraction also includes the
            // partial progress of running jobs.
            bar.update (filesDone / (double) total, std::to_string (numReported) + " of " + std::to_string (total) + " files");
        }

        void finish()
        {
            bar.clear();
            if (numFailed > 0)
                console.err << "vesk-q84d-render: " << numFailed << " of " << total << " files failed" << std::endl;
        }

        bool allSucceeded() const { return numFailed == 0; }

    private:
        void print (const juce::String& line)
        {
            // The bar is cleared before each line, so the line is not mixed into it on the
            // terminal.
            ++numReported;
            bar.clear();
            console.out << line << std::endl;
        }

        Console& console;
        const bool json;
        const size_t total;
        ProgressBar bar;
        size_t numReported = 0, numFailed = 0;
    };
} // namespace

// Folders are filtered and sorted by name, so output numbering does not depend on the directory's
// order. A folder with no usable file fails the whole plan.
juce::Result planBatch (const std::vector<juce::File>& inputs, const juce::File& outputFolder, std::vector<BatchItem>& items)
{
    // A file reached twice, through its folder, a link or "..", is one input.
    std::vector<juce::File> files;
    std::vector<tools::FileIdentity> taken;
    const auto addInput = [&] (const juce::File& file)
    {
        auto identity = tools::identify (file);
        for (const auto& other : taken)
            if (other.isSameFileAs (identity))
                return;
        files.push_back (file);
        taken.push_back (std::move (identity));
    };

    for (const auto& input : inputs)
    {
        if (! input.isDirectory())
        {
            addInput (input);
            continue;
        }

        auto children = input.findChildFiles (juce::File::findFiles, false);
        children.removeIf ([] (const juce::File& child) { return ! isBatchInput (child); });
        if (children.isEmpty())
            return juce::Result::fail ("the folder \"" + input.getFullPathName() + "\" holds no WAV or AIFF files");
        std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
        for (const auto& child : children)
            addInput (child);
    }

    // Every input, and every output named so far, is taken, letter case aside.
    const auto isTaken = [&taken] (const juce::File& output)
    {
        const auto identity = tools::identify (output);
        return std::any_of (taken.begin(), taken.end(), [&identity] (const auto& other) { return other.collidesWith (identity); });
    };

    items.clear();
    for (const auto& input : files)
    {
        // Room for "-q84d", a number and ".wav" within the longest name a drive takes.
        const auto stem = tools::shortenedToBytes (input.getFileNameWithoutExtension(), tools::longestFileNameBytes - 20) + "-q84d";
        auto output = outputFolder.getChildFile (stem + ".wav");
        // Numbering starts at 2. For example, inputs "a.wav" and "a.aiff" give "a-q84d.wav" and
        // "a-q84d-2.wav", because each output joins the taken list.
        for (int number = 2; isTaken (output); ++number)
            output = outputFolder.getChildFile (stem + "-" + juce::String (number) + ".wav");
        taken.push_back (tools::identify (output));
        items.push_back ({ input, output });
    }
    return juce::Result::ok();
}

int runBatch (const Options& options, Console& console)
{
    const auto fail = [&console] (const juce::String& message)
    {
        console.err << "vesk-q84d-render: " << message << std::endl;
        return static_cast<int> (failure);
    };

    const auto& folder = options.outputFolder;
    std::vector<BatchItem> items;
    if (auto planned = planBatch (options.inputs, folder, items); planned.failed())
        return fail (planned.getErrorMessage());

    // Every file is checked before any work; each is published as soon as it is complete.
    tools::OutputFiles outputs;
    outputs.addFolder (folder, "--out-dir");
    // The state file is checked with the inputs, so a clash with an output is found before any
    // rendering.
    if (options.stateFile != juce::File())
        outputs.addInput (options.stateFile);
    for (const auto& item : items)
    {
        outputs.addInput (item.input);
        outputs.addOutput (item.output, "--out-dir");
    }
    if (auto checked = outputs.check(); checked.failed())
        return fail (checked.getErrorMessage());

    // The settings are the same for every file: checked once, before anything is written.
    std::unique_ptr<juce::AudioProcessor> firstProcessor;
    AppliedSettings applied;
    // Creating the first processor here makes a settings error fail the run before any thread
    // starts. The first job reuses this processor.
    if (auto result = createConfiguredProcessor (options, firstProcessor, applied); result.failed())
        return fail (result.getErrorMessage());

    const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    // A --jobs of 0 or less means one job per core.
    const auto maxRunning = static_cast<size_t> (options.jobs > 0 ? options.jobs : cores);

    BatchConsole batch (console, options.json, items.size());
    juce::WaitableEvent finishedOne;
    std::vector<std::unique_ptr<Job>> running;
    size_t next = 0, done = 0;

    while (next < items.size() || ! running.empty())
    {
        // Starts jobs until the limit is reached or the items run out. A job whose processor
        // cannot be configured is reported and counted as done without a thread.
        while (running.size() < maxRunning && next < items.size())
        {
            auto job = std::make_unique<Job>();
            job->item = items[next++];
            job->report.input = job->item.input.getFullPathName();

            auto configured = juce::Result::ok();
            if (firstProcessor != nullptr)
            {
                job->processor = std::move (firstProcessor);
                job->report.applied = applied;
            }
            else
            {
                configured = createConfiguredProcessor (options, job->processor, job->report.applied);
            }

            if (configured.failed())
            {
                batch.failed (job->item, configured.getErrorMessage());
                ++done;
                continue;
            }

            // Each Job is held through a unique_ptr, so the references given to its thread stay
            // valid when the vector grows or shrinks.
            job->thread = std::thread (renderJob, std::ref (*job), std::cref (options), std::ref (outputs), std::ref (finishedOne));
            running.push_back (std::move (job));
        }

        // The 100 ms timeout keeps the progress bar moving while no job finishes. The scan below
        // looks at every job, so one wake-up for several finished jobs is enough.
        finishedOne.wait (100);

        double partlyDone = 0.0;
        for (auto it = running.begin(); it != running.end();)
        {
            auto& job = **it;
            if (! job.finished)
            {
                partlyDone += job.progress;
                ++it;
                continue;
            }

            // Joining before reading result makes the thread's writes visible. Publishing happens
            // here on the calling thread, one finished job at a time.
            job.thread.join();
            if (job.result.wasOk())
                job.result = outputs.publish (job.item.output);
            if (job.result.wasOk())
                batch.succeeded (job.report);
            else
                batch.failed (job.item, job.result.getErrorMessage());
            ++done;
            it = running.erase (it); // the processor goes with its job, on this thread
        }

        // With 3 files done and two running at 0.5 and 0.25, the bar shows 3.75 files.
        batch.showProgress ((double) done + partlyDone);
    }

    batch.finish();
    // Failures while configuring, reading, rendering or publishing all count against success.
    return batch.allSucceeded() ? success : failure;
}
} // namespace render
