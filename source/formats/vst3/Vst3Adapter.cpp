#include "Vst3Adapter.h"

#include "PluginProcessor.h"

#include <atomic>
#include <memory>

// Two values the framework's VST3 wrapper would leave the host holding wrongly, each mended
// by reporting a parameter again at the start of a block, on the audio thread. There the
// wrapper queues the report without allocating and hands it to the host as an output
// parameter change after the block; the host passes it on to the edit controller, so the
// value the host reads back (getParamNormalized) is the one the plug-in uses.
//
// - A program chosen through the controller away from the message thread reaches the host
//   with the wrapper's next block as the values the parameters had when the program was
//   applied, reported after the block. An edit the host sends for that same block is applied
//   before the block, so the host would hear the program's value last and send it back: the
//   edit would be lost. The first block after a program change therefore reports again each
//   parameter whose value is no longer the program's, and the host's last word stands.
//
// - A value that is not a number, sent to the controller (setParamNormalized) or in a
//   block's parameter changes, leaves the parameter as it was, but the wrapper does not pass
//   a host's own change, nor anything said while it applies one, back to the host: the
//   controller keeps the value as sent. The next block reports the corrected parameter.
//
// A latency change found on the audio thread is the exception: the wrapper would post it to
// the message thread from there, allocating and writing to the message queue's pipe. The
// link notes it instead, and a timer on the message thread has the processor tell the host
// within 50 ms (a VST3 host restarts the component for a new latency from the UI thread
// anyway).
namespace
{
class Vst3WrapperLink final : public VeskSchematicPluginAudioProcessor::WrapperLink,
                              private juce::Timer
{
public:
    explicit Vst3WrapperLink (VeskSchematicPluginAudioProcessor& processorToReport)
        : processor (processorToReport),
          parameters (processorToReport.getParameters()),
          programValues (std::make_unique<std::atomic<float>[]> (static_cast<size_t> (parameters.size()))),
          corrected (std::make_unique<std::atomic<bool>[]> (static_cast<size_t> (parameters.size())))
    {
        for (int i = 0; i < parameters.size(); ++i)
        {
            programValues[static_cast<size_t> (i)].store (0.0f);
            corrected[static_cast<size_t> (i)].store (false);
        }

        startTimer (50);
    }

    ~Vst3WrapperLink() override { stopTimer(); }

    void programApplied() override
    {
        for (int i = 0; i < parameters.size(); ++i)
            programValues[static_cast<size_t> (i)].store (parameters[i]->getValue(), std::memory_order_relaxed);

        programReportPending.store (true, std::memory_order_release);
    }

    void valueCorrected (int parameterIndex) noexcept override
    {
        if (! juce::isPositiveAndBelow (parameterIndex, parameters.size()))
            return;

        corrected[static_cast<size_t> (parameterIndex)].store (true, std::memory_order_relaxed);
        correctionPending.store (true, std::memory_order_release);
    }

    void blockStarts() noexcept override
    {
        reportHostEditsAfterProgram();
        reportCorrectedValues();
    }

    bool latencyChangedWhereNoWaitIsAllowed() noexcept override
    {
        latencyReportPending.store (true, std::memory_order_release);
        return true;
    }

private:
    void timerCallback() override
    {
        if (latencyReportPending.exchange (false, std::memory_order_acquire))
            processor.reportLatencyNow();
    }

    // Through the framework's own notification, the path that host automation takes on this
    // thread as well.
    static void report (juce::AudioProcessorParameter& parameter) noexcept
    {
        parameter.sendValueChangedMessageToListeners (parameter.getValue());
    }

    void reportHostEditsAfterProgram() noexcept
    {
        if (! programReportPending.load (std::memory_order_acquire) || ! programReportPending.exchange (false))
            return;

        // Only a parameter the host changed since the program was applied.
        for (int i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getValue() != programValues[static_cast<size_t> (i)].load (std::memory_order_relaxed))
                report (*parameters[i]);
    }

    void reportCorrectedValues() noexcept
    {
        if (! correctionPending.load (std::memory_order_acquire) || ! correctionPending.exchange (false))
            return;

        for (int i = 0; i < parameters.size(); ++i)
            if (corrected[static_cast<size_t> (i)].exchange (false, std::memory_order_relaxed))
                report (*parameters[i]);
    }

    VeskSchematicPluginAudioProcessor& processor;
    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    // The values a program change told the host, kept until the next block.
    std::unique_ptr<std::atomic<float>[]> programValues;
    std::atomic<bool> programReportPending { false };
    // The parameters whose value the plug-in corrected since the last block.
    std::unique_ptr<std::atomic<bool>[]> corrected;
    std::atomic<bool> correctionPending { false };
    // A latency change the message thread has yet to report.
    std::atomic<bool> latencyReportPending { false };
};
} // namespace

namespace veskVst3
{
void attach (juce::AudioProcessor& processor)
{
    if (auto* plugin = dynamic_cast<VeskSchematicPluginAudioProcessor*> (&processor))
        plugin->connectWrapperLink (std::make_unique<Vst3WrapperLink> (*plugin));
}
} // namespace veskVst3
