#include "ClapPresetLocations.h"
#include "persistence/StorageLocations.h"
#include "persistence/UserPreset.h"

#include <JuceHeader.h>
#include <clap/clap.h>

#include <cstring>
#include <string>

// CLAP's preset-discovery factory, offered by the plug-in file beside the wrapper's plug-in
// factory (the wrapper hands every other factory ID to clapJuceExtensionCustomFactory). One
// provider lists the factory programs, which live inside the plug-in file, and the user's
// presets from the user presets file. The host crawls and watches what the provider declares:
// the user presets folder when it exists (a preset stored by any instance then appears in the
// host's browser), or else the file at the earlier location that an instance still reads.
// A host loads what it found through the plug-in's preset-load (ClapWrapperHooks.cpp).
// Indexing must be quick and silent: nothing here writes, creates a folder or asks the user.

namespace
{
constexpr const char* pluginId = "com.veskaudio.q84d";
constexpr const char* providerId = "com.veskaudio.q84d.presets";

const clap_preset_discovery_provider_descriptor providerDescriptor {
    CLAP_VERSION, providerId, "Vesk Q84D presets", "Vesk Audio"
};

const clap_universal_plugin_id universalPluginId { "clap", pluginId };

bool isUserPresetsFile (const juce::File& file)
{
    return file.getFileName() == storageLocations::userPresetsFileName;
}

struct Provider
{
    clap_preset_discovery_provider provider {};
    const clap_preset_discovery_indexer* indexer = nullptr;
    // Kept alive while the host may read the declarations.
    std::string userLocation;

    explicit Provider (const clap_preset_discovery_indexer* hostIndexer) : indexer (hostIndexer)
    {
        provider.desc = &providerDescriptor;
        provider.provider_data = this;
        provider.init = [] (const clap_preset_discovery_provider* p) { return from (p).init(); };
        provider.destroy = [] (const clap_preset_discovery_provider* p) { delete &from (p); };
        provider.get_metadata = [] (const clap_preset_discovery_provider* p, uint32_t kind, const char* location,
                                    const clap_preset_discovery_metadata_receiver* receiver)
        { return from (p).getMetadata (kind, location, receiver); };
        provider.get_extension = [] (const clap_preset_discovery_provider*, const char*) -> const void* { return nullptr; };
    }

    static Provider& from (const clap_preset_discovery_provider* p) { return *static_cast<Provider*> (p->provider_data); }

    bool init()
    {
        const clap_preset_discovery_filetype fileType { "Vesk Q84D user presets", "The user presets file", "xml" };
        indexer->declare_filetype (indexer, &fileType);

        const clap_preset_discovery_location factory { CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Vesk Q84D factory programs",
                                                       CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr };
        indexer->declare_location (indexer, &factory);

        // A declared location that does not exist is an error to a host's crawler.
        const auto folder = storageLocations::userPresetsFolder();
        const auto earlier = storageLocations::earlierUserPresetsFile();

        if (folder.isDirectory())
            userLocation = folder.getFullPathName().toStdString();
        else if (earlier.existsAsFile())
            userLocation = earlier.getFullPathName().toStdString();

        if (! userLocation.empty())
        {
            const clap_preset_discovery_location user { CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, "Vesk Q84D user presets",
                                                        CLAP_PRESET_DISCOVERY_LOCATION_FILE, userLocation.c_str() };
            indexer->declare_location (indexer, &user);
        }

        return true;
    }

    static void beginPreset (const clap_preset_discovery_metadata_receiver* receiver, const char* name, const char* loadKey,
                             uint32_t flags)
    {
        if (! receiver->begin_preset (receiver, name, loadKey))
            return;

        receiver->add_plugin_id (receiver, &universalPluginId);
        receiver->set_flags (receiver, flags);
    }

    static bool getMetadata (uint32_t kind, const char* location, const clap_preset_discovery_metadata_receiver* receiver)
    {
        if (receiver == nullptr)
            return false;

        if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        {
            for (int program = 0; program < numFactoryPresets; ++program)
                beginPreset (receiver, factoryPresets[(size_t) program].name,
                             clapPresetLocations::factoryLoadKey (program).c_str(), CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
            return true;
        }

        if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || location == nullptr)
            return false;

        const juce::File file (juce::String::fromUTF8 (location));

        // The folder holds files that are not presets (a presets file set aside as unreadable):
        // they hold no presets, which is no error.
        if (! isUserPresetsFile (file))
            return true;

        const auto presets = readUserPresetsFile (file);

        if (! presets.has_value())
        {
            receiver->on_error (receiver, 0, ("The user presets file cannot be read: " + file.getFullPathName()).toRawUTF8());
            return false;
        }

        for (const auto& preset : *presets)
        {
            const auto name = preset.name.toStdString();
            beginPreset (receiver, name.c_str(), name.c_str(), CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
        }

        return true;
    }
};

uint32_t countProviders (const clap_preset_discovery_factory*) { return 1; }

const clap_preset_discovery_provider_descriptor* getDescriptor (const clap_preset_discovery_factory*, uint32_t index)
{
    return index == 0 ? &providerDescriptor : nullptr;
}

const clap_preset_discovery_provider* createProvider (const clap_preset_discovery_factory*,
                                                      const clap_preset_discovery_indexer* indexer, const char* id)
{
    if (indexer == nullptr || id == nullptr || std::strcmp (id, providerId) != 0)
        return nullptr;

    return &(new Provider (indexer))->provider;
}

const clap_preset_discovery_factory presetDiscoveryFactory { countProviders, getDescriptor, createProvider };
} // namespace

const void* JUCE_CALLTYPE clapJuceExtensionCustomFactory (const char* factoryId)
{
    if (factoryId != nullptr
        && (std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0
            || std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0))
        return &presetDiscoveryFactory;

    return nullptr;
}
