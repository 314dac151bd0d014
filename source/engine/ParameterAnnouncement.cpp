#include "PluginProcessor.h"

// Telling the host the parameters' values when it may hold others than the plug-in.
//
// A restore replaces the values, but the VST3 wrapper keeps the host from hearing about
// changes while it restores. A host that selects the saved program just before it hands back
// the saved state (Ardour does, on reopening a session) has by then been told the program's
// values, and it later sends them back to the plug-in, undoing every edit saved on top of the
// program. Announcing the restored values at the host's next call outside the restore (its
// read of the state or of the current program, or its prepare) replaces those stale reports
// before the first block carries them to the host. A VST3 host hands the restored state to
// the controller, which reads the current program; some hosts then read the state again
// (Ardour does when the controller answers that it has not taken the state), others go
// straight to processing.
//
// Announcing changes no value: hosts hear what the parameters already hold, so a host that
// knew them all along sees no difference.

void VeskSchematicPluginAudioProcessor::announceParameterValues()
{
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void VeskSchematicPluginAudioProcessor::connectHostValuesLink (std::unique_ptr<HostValuesLink> link)
{
    hostValuesLink = std::move (link);
}

void VeskSchematicPluginAudioProcessor::tellHostValuesChanged() noexcept
{
    if (hostValuesLink != nullptr)
        hostValuesLink->valuesChangedOutsideHost();
}

void VeskSchematicPluginAudioProcessor::announcePendingParameterValues()
{
    if (parameterAnnouncementPending.exchange (false))
        announceParameterValues();
}

// A program chosen through a VST3 controller away from the message thread reaches the host
// with the wrapper's next block as the values the parameters had when the program was
// applied, reported after the block. An edit the host sends for that same block is applied
// before the block, so the host would hear the program's value last and send it back: the
// edit would be lost. The first block after a program change therefore reports again each
// parameter whose value is no longer the program's, and the host's last word stands.

void VeskSchematicPluginAudioProcessor::noteProgramReport()
{
    const auto& parameters = getParameters();

    for (size_t i = 0; i < programReportedValues.size() && (int) i < parameters.size(); ++i)
        programReportedValues[i].store (parameters[(int) i]->getValue(), std::memory_order_relaxed);

    programReportPending.store (true, std::memory_order_release);
}

void VeskSchematicPluginAudioProcessor::reportHostEditsAfterProgram()
{
    if (! programReportPending.load (std::memory_order_acquire) || ! programReportPending.exchange (false))
        return;

    // Only a parameter the host changed within the block is reported, through the framework's
    // own notification, the path that host automation takes on this thread as well.
    const auto& parameters = getParameters();

    for (size_t i = 0; i < programReportedValues.size() && (int) i < parameters.size(); ++i)
    {
        auto* parameter = parameters[(int) i];
        const auto value = parameter->getValue();

        if (value != programReportedValues[i].load (std::memory_order_relaxed))
            parameter->sendValueChangedMessageToListeners (value);
    }
}
