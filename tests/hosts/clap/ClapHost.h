#pragma once

#include "common/WavFile.h"

#include <clap/clap.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A small offline CLAP host on nothing but the CLAP headers: it loads a .clap from disk,
// creates the plug-in it holds and drives it the way a CLAP host does (activate, start
// processing, blocks with their events, the main-thread callbacks the plug-in asks for, a
// restart when it requests one). It knows nothing about the plug-in's code.
namespace claphost
{
// The .clap file, opened and its entry initialised; closed again by the destructor.
// One preset as a host's preset browser sees it through the plug-in's preset-discovery factory.
struct DiscoveredPreset
{
    std::string provider;       // the provider's ID
    uint32_t locationKind = 0;  // CLAP_PRESET_DISCOVERY_LOCATION_FILE or _PLUGIN
    std::string location;       // the file, or empty for presets inside the plug-in
    std::string loadKey;        // empty for a file holding one preset
    std::string name;
    std::vector<std::string> pluginIds; // CLAP plug-in IDs
    std::vector<std::string> features;
    uint32_t flags = 0;
};

// What a provider declared when the host initialised it.
struct DeclaredLocation
{
    std::string provider, name;
    uint32_t kind = 0, flags = 0;
    std::string location;
};

class Module
{
public:
    explicit Module (const std::string& path);
    ~Module();
    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    bool isLoaded() const { return factory != nullptr; }
    const std::string& error() const { return loadError; }

    // The descriptors the factory offers, in its order.
    std::vector<const clap_plugin_descriptor*> descriptors() const;
    const clap_plugin_factory* getFactory() const { return factory; }

    // Every preset the preset-discovery factory's providers find in the locations they declare,
    // crawled as a host's indexer does (a declared folder is searched for the declared file
    // types). False with a reason when the file has no such factory or a provider fails.
    bool discoverPresets (std::vector<DiscoveredPreset>& presets, std::vector<DeclaredLocation>& locations,
                          std::string& error) const;

private:
    void* library = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    std::string loadError;
};

struct Parameter
{
    clap_id id = CLAP_INVALID_ID;
    std::string name, module;
    double minimum = 0, maximum = 0, defaultValue = 0;
    clap_param_info_flags flags = 0;
    void* cookie = nullptr;
};

// What the plug-in told the host, counted as it arrives.
struct HostCalls
{
    int restartRequests = 0;
    int restartRequestsOffMainThread = 0;
    int callbackRequests = 0;
    int latencyChanges = 0;
    int paramsRescans = 0;
    int valueRescans = 0;          // rescans whose flags ask for the values
    int rescansOffMainThread = 0;
    int presetsLoaded = 0;                 // clap_host_preset_load.loaded
    std::vector<std::string> presetLoadErrors; // clap_host_preset_load.on_error
    int stateMarkedDirty = 0;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests; // width, height
    std::vector<std::string> misbehaviour;                     // log lines of severity "host/plug-in misbehaving"
};

// Hands a state block to the plug-in's state extension as a stream that gives at most 1000
// bytes a read, as hosts that read from disk do. From any thread; nothing else is called.
bool loadStateFromBytes (const clap_plugin* plugin, const clap_plugin_state* state, const std::vector<uint8_t>& bytes);

class Instance
{
public:
    // Creates and initialises the plug-in with the given ID (the first one when empty).
    Instance (Module& module, const std::string& pluginId = {});
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isReady() const { return plugin != nullptr; }
    const std::string& error() const { return createError; }
    const clap_plugin* getPlugin() const { return plugin; }
    const HostCalls& calls() const { return hostCalls; }

    // Activates for the rate and the largest block, then starts processing.
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool isActive() const { return active; }

    // Parameters, through clap.params.
    std::vector<Parameter> parameters() const;
    // The parameter whose name is `name`; id CLAP_INVALID_ID when there is none.
    Parameter parameterNamed (const std::string& name) const;
    bool value (clap_id id, double& result) const;
    std::string valueText (clap_id id, double plainValue) const;
    bool valueFromText (clap_id id, const std::string& text, double& result) const;

    // Events for the next block (or flush): a new value, or a modulation offset, at a frame.
    void queueValue (const Parameter& parameter, double plainValue, uint32_t frame = 0);
    void queueModulation (const Parameter& parameter, double amount, uint32_t frame = 0);
    // Hands the queued events to the plug-in without audio, as a host does while inactive.
    void flushParameters();

    uint32_t latency() const;
    uint32_t tail() const;
    std::vector<clap_audio_port_info> audioPorts (bool isInput) const;

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& state);

    // One block, inputs and outputs separate; at most the activated largest block.
    void runBlock (const float* const* input, float* const* output, uint32_t channels, uint32_t frames);
    // A value change at a frame of the whole signal, as automation a host plays.
    struct Automation
    {
        Parameter parameter;
        double plainValue;
        uint32_t frame;
    };

    // A whole signal, block by block, the last block maybe shorter; each automation point goes
    // to the block that holds its frame, at its place in the block.
    hosttest::Audio process (const hosttest::Audio& input, uint32_t blockLength, const std::vector<Automation>& automation = {});

    // The host's main loop between blocks: the plug-in's requested callback, its timers, and
    // a restart (deactivate and activate again) when it asked for one.
    void idle();

    // Called when the plug-in's editor asks the host to resize its window; returns whether
    // the host did. Without a handler the host agrees and only counts the request.
    std::function<bool (uint32_t width, uint32_t height)> onResizeRequest;

    // The values the plug-in reported on its output events, latest last.
    const std::vector<std::pair<clap_id, double>>& reportedValues() const { return reported; }

    // Plug-in extensions, or null.
    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

private:
    static const void* getExtension (const clap_host*, const char* id);
    static Instance& from (const clap_host*);
    bool onMainThread() const;

    void stopProcessing();
    void restart();

    clap_host host {};
    const clap_plugin* plugin = nullptr;
    std::string createError;
    HostCalls hostCalls;

    bool active = false, processing = false;
    double activeRate = 0;
    uint32_t activeMaxFrames = 0;
    int64_t steadyTime = 0;
    std::thread::id mainThread = std::this_thread::get_id();
    // Set while the main thread itself makes an audio-thread call; a second thread of the
    // test's own is an audio thread by its identity.
    std::atomic<bool> insideAudioCall { false };
    bool restartPending = false;
    // The plug-in may ask for the main-thread callback from its audio thread.
    std::atomic<bool> callbackPending { false };

    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
    };
    std::vector<Timer> timers;
    clap_id nextTimerId = 1;

    // Events as the CLAP structs, kept in time order.
    union AnyEvent
    {
        clap_event_header header;
        clap_event_param_value value;
        clap_event_param_mod modulation;
    };
    std::vector<AnyEvent> pending;
    std::vector<std::pair<clap_id, double>> reported;
};
} // namespace claphost
