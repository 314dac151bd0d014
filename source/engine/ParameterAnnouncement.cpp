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

void VeskSchematicPluginAudioProcessor::connectWrapperLink (std::unique_ptr<WrapperLink> link)
{
    wrapperLink = std::move (link);
}

void VeskSchematicPluginAudioProcessor::tellWrapperProgramApplied()
{
    if (wrapperLink != nullptr)
        wrapperLink->programApplied();
}

void VeskSchematicPluginAudioProcessor::tellWrapperValueCorrected (int parameterIndex) noexcept
{
    if (wrapperLink != nullptr)
        wrapperLink->valueCorrected (parameterIndex);
}

void VeskSchematicPluginAudioProcessor::tellWrapperBlockStarts() noexcept
{
    if (wrapperLink != nullptr)
        wrapperLink->blockStarts();
}
