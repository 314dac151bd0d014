#include "Vst3Adapter.h"

#include "PluginProcessor.h"

#include <atomic>
#include <memory>

// A program chosen through the VST3 controller away from the message thread reaches the host
// with the wrapper's next block as the values the parameters had when the program was applied,
// reported after the block. An edit the host sends for that same block is applied before the
// block, so the host would hear the program's value last and send it back: the edit would be
// lost. The first block after a program change therefore reports again, on the audio thread,
// each parameter whose value is no longer the program's, and the host's last word stands.
namespace
{
class Vst3WrapperLink final : public VeskSchematicPluginAudioProcessor::WrapperLink
{
public:
    explicit Vst3WrapperLink (juce::AudioProcessor& processorToReport)
        : parameters (processorToReport.getParameters()),
          programValues (std::make_unique<std::atomic<float>[]> (static_cast<size_t> (parameters.size())))
    {
        for (int i = 0; i < parameters.size(); ++i)
            programValues[static_cast<size_t> (i)].store (0.0f);
    }

    void programApplied() override
    {
        for (int i = 0; i < parameters.size(); ++i)
            programValues[static_cast<size_t> (i)].store (parameters[i]->getValue(), std::memory_order_relaxed);

        programReportPending.store (true, std::memory_order_release);
    }

    void blockStarts() noexcept override
    {
        reportHostEditsAfterProgram();
    }

private:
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

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    // The values a program change told the host, kept until the next block.
    std::unique_ptr<std::atomic<float>[]> programValues;
    std::atomic<bool> programReportPending { false };
};
} // namespace

namespace veskVst3
{
void attach (juce::AudioProcessor& processor)
{
    if (auto* plugin = dynamic_cast<VeskSchematicPluginAudioProcessor*> (&processor))
        plugin->connectWrapperLink (std::make_unique<Vst3WrapperLink> (processor));
}
} // namespace veskVst3
