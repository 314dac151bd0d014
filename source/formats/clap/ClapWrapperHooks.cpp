#include "ClapWrapperHooks.h"

#include "ClapPresetLocations.h"
#include "PluginProcessor.h"
#include "persistence/UserPreset.h"

#include <atomic>
#include <cmath>

namespace
{
// Tells a CLAP host to read the parameter values again (clap_host_params.rescan with the values
// flag), as CLAP asks whenever they change by anything but the host's own events: a host that
// keeps its own copy (generic controls, automation lanes, a remote surface) would otherwise show
// the old values and could send them back. The rescan is a main-thread call; from another thread
// (a value corrected on the audio thread) the link asks for the host's main-thread callback,
// which is safe to request from any thread, and rescans there.
class ClapHostValuesLink final : public VeskSchematicPluginAudioProcessor::HostValuesLink
{
public:
    explicit ClapHostValuesLink (const clap_host* hostToTell)
        : host (hostToTell),
          params (static_cast<const clap_host_params*> (host->get_extension (host, CLAP_EXT_PARAMS))),
          threadCheck (static_cast<const clap_host_thread_check*> (host->get_extension (host, CLAP_EXT_THREAD_CHECK)))
    {
    }

    void valuesChangedOutsideHost() noexcept override
    {
        if (params == nullptr || params->rescan == nullptr)
            return;

        if (isMainThread())
        {
            rescanPending.store (false);
            params->rescan (host, CLAP_PARAM_RESCAN_VALUES);
            return;
        }

        rescanPending.store (true);
        host->request_callback (host);
    }

    void onMainThread() noexcept
    {
        if (rescanPending.exchange (false) && params != nullptr && params->rescan != nullptr)
            params->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    }

private:
    bool isMainThread() const noexcept
    {
        if (threadCheck != nullptr && threadCheck->is_main_thread != nullptr)
            return threadCheck->is_main_thread (host);

        // The wrapper makes the thread that creates the plug-in the framework's message thread.
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    const clap_host* const host;
    const clap_host_params* const params;
    const clap_host_thread_check* const threadCheck;
    std::atomic<bool> rescanPending { false };
};

VeskSchematicPluginAudioProcessor* ours (juce::AudioProcessor& processor)
{
    return dynamic_cast<VeskSchematicPluginAudioProcessor*> (&processor);
}

bool loadUserPreset (VeskSchematicPluginAudioProcessor& processor, const char* location, const char* loadKey,
                     std::string& error)
{
    if (location == nullptr || loadKey == nullptr)
    {
        error = "A user preset needs its file and its name.";
        return false;
    }

    const juce::File file (juce::String::fromUTF8 (location));
    const auto presets = readUserPresetsFile (file);

    if (! presets.has_value())
    {
        error = "The user presets file cannot be read: " + file.getFullPathName().toStdString();
        return false;
    }

    const auto name = juce::String::fromUTF8 (loadKey);

    for (const auto& preset : *presets)
    {
        if (preset.name == name)
        {
            processor.applyUserPreset (preset);
            return true;
        }
    }

    error = "The user presets file holds no preset named \"" + name.toStdString() + "\" any more.";
    return false;
}
} // namespace

namespace veskClap
{
void attach (juce::AudioProcessor& processor, const clap_host* host)
{
    if (auto* plugin = ours (processor); plugin != nullptr && host != nullptr)
        plugin->connectHostValuesLink (std::make_unique<ClapHostValuesLink> (host));
}

void onMainThread (juce::AudioProcessor& processor)
{
    if (auto* plugin = ours (processor))
        if (auto* link = dynamic_cast<ClapHostValuesLink*> (plugin->getHostValuesLink()))
            link->onMainThread();
}

void processBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedLock blockRunning (processor.getCallbackLock());
    processor.processBlock (buffer, midi);
}

void processBlock (juce::AudioProcessor& processor, juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedLock blockRunning (processor.getCallbackLock());
    processor.processBlock (buffer, midi);
}

void hostValueReceived (juce::AudioProcessor& processor, const juce::RangedAudioParameter* parameter, double sentValue) noexcept
{
    if (parameter == nullptr)
        return;

    // The plain range, as the host sees it: the build shows every parameter in its own units.
    const auto& range = parameter->getNormalisableRange();

    if (std::isfinite (sentValue) && sentValue >= range.start && sentValue <= range.end)
        return;

    if (auto* plugin = ours (processor))
        if (auto* link = plugin->getHostValuesLink())
            link->valuesChangedOutsideHost();
}

bool loadState (juce::AudioProcessor& processor, const void* data, int sizeInBytes)
{
    auto* plugin = ours (processor);
    return plugin != nullptr && plugin->restoreState (data, sizeInBytes);
}

bool loadPreset (juce::AudioProcessor& processor, uint32_t locationKind, const char* location, const char* loadKey,
                 std::string& error)
{
    auto* plugin = ours (processor);

    if (plugin == nullptr)
    {
        error = "No plug-in to load the preset into.";
        return false;
    }

    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
    {
        const auto program = clapPresetLocations::factoryProgramFromLoadKey (loadKey);

        if (! program.has_value())
        {
            error = "The plug-in has no factory program \"" + std::string (loadKey != nullptr ? loadKey : "") + "\".";
            return false;
        }

        plugin->setCurrentProgram (*program);
        return true;
    }

    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_FILE)
        return loadUserPreset (*plugin, location, loadKey, error);

    error = "Unknown preset location kind.";
    return false;
}
} // namespace veskClap
