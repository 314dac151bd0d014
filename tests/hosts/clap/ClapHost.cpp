/*
 * A small CLAP host for tests. Module opens a plug-in library, checks its entry and keeps its
 * factory. Instance creates one plug-in from that factory and offers a fixed set of host
 * extensions, which record what the plug-in asks for in hostCalls. It also drives activation,
 * parameters, state and processing. Queued parameter events wait in pending until the next
 * flushParameters or runBlock, which sort them by frame and clear the queue afterwards. Requests
 * that CLAP allows from any thread only set flags, and idle serves them later.
 */
#include "clap/ClapHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace claphost
{
//==============================================================================
Module::Module (const std::string& path)
{
    // RTLD_NOW resolves every symbol at once, so an unresolved one fails here with dlerror's
    // reason. RTLD_LOCAL keeps the plug-in's symbols out of the global scope.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* reason = dlerror();
        loadError = "cannot open " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return;
    }

    entry = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));
    if (entry == nullptr)
    {
        loadError = path + " exports no clap_entry";
        return;
    }

    // entry is reset on every failure up to init, so the destructor calls deinit only after an
    // init that succeeded.
    if (! clap_version_is_compatible (entry->clap_version))
    {
        loadError = path + " was built for an incompatible CLAP version";
        entry = nullptr;
        return;
    }

    if (! entry->init (path.c_str()))
    {
        loadError = "clap_entry.init failed for " + path;
        entry = nullptr;
        return;
    }

    // A module without a factory keeps entry, so its successful init is still matched by deinit.
    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        loadError = path + " has no plug-in factory";
}

Module::~Module()
{
    if (entry != nullptr)
        entry->deinit();
    // The library stays loaded, as in most hosts: a framework's static objects and threads
    // must not outlive their code.
}

// Empty when there is no factory. Whatever the factory returns for an index is kept, null
// included.
std::vector<const clap_plugin_descriptor*> Module::descriptors() const
{
    std::vector<const clap_plugin_descriptor*> result;
    if (factory == nullptr)
        return result;

    for (uint32_t i = 0; i < factory->get_plugin_count (factory); ++i)
        result.push_back (factory->get_plugin_descriptor (factory, i));
    return result;
}

//==============================================================================
namespace
{
// The host's side of preset discovery: the indexer a provider declares its locations to, and
// the receiver of one location's presets.
struct Indexer
{
    // indexer_data points back at this object, so an Indexer must stay where it was made while a
    // provider holds the indexer.
    clap_preset_discovery_indexer indexer {};
    std::string provider;
    std::vector<DeclaredLocation> locations;
    std::vector<std::string> fileExtensions;
    std::string error;

    Indexer()
    {
        indexer.clap_version = CLAP_VERSION;
        indexer.name = "vesk-clap-host";
        indexer.vendor = "Vesk Audio";
        indexer.url = "";
        indexer.version = "1.0.0";
        indexer.indexer_data = this;
        indexer.declare_filetype = [] (const clap_preset_discovery_indexer* i, const clap_preset_discovery_filetype* type)
        {
            auto& self = *static_cast<Indexer*> (i->indexer_data);
            if (type == nullptr || type->name == nullptr)
                return false;
            // The extension is stored without its dot. A file type with no extension is kept as an
            // empty string, which the crawl treats as matching every file.
            self.fileExtensions.emplace_back (type->file_extension != nullptr ? type->file_extension : "");
            return true;
        };
        indexer.declare_location = [] (const clap_preset_discovery_indexer* i, const clap_preset_discovery_location* location)
        {
            auto& self = *static_cast<Indexer*> (i->indexer_data);
            // A plug-in location must come without a path, and any other kind must come with one.
            // Comparing the two booleans rejects both mismatches. The message left in error stops
            // discoverPresets before any crawl.
            if (location == nullptr || location->name == nullptr
                || (location->kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) != (location->location == nullptr))
            {
                self.error = "a location declared without a name, or with a path that does not fit its kind";
                return false;
            }
            self.locations.push_back ({ self.provider, location->name, location->kind, location->flags,
                                        location->location != nullptr ? location->location : "" });
            return true;
        };
        indexer.declare_soundpack = [] (const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*) { return true; };
        indexer.get_extension = [] (const clap_preset_discovery_indexer*, const char*) -> const void* { return nullptr; };
    }
};

// Collects one get_metadata call's presets. Each begin_preset copies base (provider and location)
// into a new entry, and the calls that follow fill in the last entry. Calls that arrive before any
// begin_preset are dropped.
struct Receiver
{
    clap_preset_discovery_metadata_receiver receiver {};
    DiscoveredPreset base;
    std::vector<DiscoveredPreset> presets;
    std::string error;

    explicit Receiver (DiscoveredPreset where) : base (std::move (where))
    {
        receiver.receiver_data = this;
        receiver.on_error = [] (const clap_preset_discovery_metadata_receiver* r, int32_t, const char* message)
        { self (r).error = message != nullptr ? message : "an error without a message"; };
        receiver.begin_preset = [] (const clap_preset_discovery_metadata_receiver* r, const char* name, const char* key)
        {
            auto preset = self (r).base;
            preset.name = name != nullptr ? name : "";
            preset.loadKey = key != nullptr ? key : "";
            self (r).presets.push_back (preset);
            return true;
        };
        receiver.add_plugin_id = [] (const clap_preset_discovery_metadata_receiver* r, const clap_universal_plugin_id* id)
        {
            // Only ids for the clap ABI are kept.
            if (! self (r).presets.empty() && id != nullptr && std::strcmp (id->abi, "clap") == 0)
                self (r).presets.back().pluginIds.emplace_back (id->id);
        };
        receiver.set_soundpack_id = [] (const clap_preset_discovery_metadata_receiver*, const char*) {};
        receiver.set_flags = [] (const clap_preset_discovery_metadata_receiver* r, uint32_t flags)
        {
            if (! self (r).presets.empty())
                self (r).presets.back().flags = flags;
        };
        receiver.add_creator = [] (const clap_preset_discovery_metadata_receiver*, const char*) {};
        receiver.set_description = [] (const clap_preset_discovery_metadata_receiver*, const char*) {};
        receiver.set_timestamps = [] (const clap_preset_discovery_metadata_receiver*, clap_timestamp, clap_timestamp) {};
        receiver.add_feature = [] (const clap_preset_discovery_metadata_receiver* r, const char* feature)
        {
            if (! self (r).presets.empty() && feature != nullptr)
                self (r).presets.back().features.emplace_back (feature);
        };
        receiver.add_extra_info = [] (const clap_preset_discovery_metadata_receiver*, const char*, const char*) {};
    }

    static Receiver& self (const clap_preset_discovery_metadata_receiver* r) { return *static_cast<Receiver*> (r->receiver_data); }
};
} // namespace

// For each provider the factory lists, creates it with a fresh Indexer, whose init declares file
// types and locations, then crawls every location. The first failure ends the whole run with error
// set. After crawling, locations are appended and the provider destroyed even when the crawl
// failed. A provider that cannot be created or initialised returns before that.
bool Module::discoverPresets (std::vector<DiscoveredPreset>& presets, std::vector<DeclaredLocation>& locations,
                              std::string& error) const
{
    const auto* discovery = entry != nullptr
                              ? static_cast<const clap_preset_discovery_factory*> (entry->get_factory (CLAP_PRESET_DISCOVERY_FACTORY_ID))
                              : nullptr;
    if (discovery == nullptr)
    {
        error = "no preset-discovery factory";
        return false;
    }

    for (uint32_t p = 0; p < discovery->count (discovery); ++p)
    {
        const auto* descriptor = discovery->get_descriptor (discovery, p);
        if (descriptor == nullptr || descriptor->id == nullptr)
        {
            error = "a provider without a descriptor";
            return false;
        }

        Indexer indexer;
        indexer.provider = descriptor->id;
        const auto* provider = discovery->create (discovery, &indexer.indexer, descriptor->id);
        if (provider == nullptr || ! provider->init (provider))
        {
            error = "the provider " + indexer.provider + " could not be created or initialised";
            if (provider != nullptr)
                provider->destroy (provider);
            return false;
        }

        // Asks for one location's or one file's metadata, passing a null path for a plug-in
        // location. A message from on_error counts as failure even when get_metadata returned
        // true.
        const auto crawl = [&] (uint32_t kind, const std::string& path)
        {
            DiscoveredPreset where;
            where.provider = indexer.provider;
            where.locationKind = kind;
            where.location = path;
            Receiver receiver (where);
            if (! provider->get_metadata (provider, kind, kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN ? nullptr : path.c_str(),
                                          &receiver.receiver)
                || ! receiver.error.empty())
            {
                error = "no metadata for " + (path.empty() ? std::string ("the presets inside the plug-in") : path) + ": " + receiver.error;
                return false;
            }
            presets.insert (presets.end(), receiver.presets.begin(), receiver.presets.end());
            return true;
        };

        bool crawled = indexer.error.empty();
        // Overwritten for each provider, so a run that succeeds leaves error empty.
        error = indexer.error;
        for (const auto& location : indexer.locations)
        {
            if (! crawled)
                break;
            // A plug-in location, or a path that is not a directory, is crawled as one item. A
            // directory is walked recursively. For example, a declared extension "abc" matches a
            // file "x.abc", because "." + e is compared with ".abc".
            if (location.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || ! std::filesystem::is_directory (location.location))
            {
                crawled = crawl (location.kind, location.location);
                continue;
            }
            for (const auto& file : std::filesystem::recursive_directory_iterator (location.location))
            {
                const auto extension = file.path().extension().string();
                const auto declared = std::any_of (indexer.fileExtensions.begin(), indexer.fileExtensions.end(),
                                                   [&] (const std::string& e) { return e.empty() || "." + e == extension; });
                // The assignment records this file's outcome. A failure breaks the walk, and the
                // outer loop then stops at its check.
                if (file.is_regular_file() && declared && ! (crawled = crawl (location.kind, file.path().string())))
                    break;
            }
        }

        locations.insert (locations.end(), indexer.locations.begin(), indexer.locations.end());
        provider->destroy (provider);
        if (! crawled)
            return false;
    }

    return true;
}

//==============================================================================
namespace
{
// Context of the read callback, reached through stream.ctx, so it must outlive the load call.
struct VectorReader
{
    clap_istream stream {};
    const std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
};

struct VectorWriter
{
    clap_ostream stream {};
    std::vector<uint8_t>* bytes = nullptr;
};

// One call's event lists: the pending events in time order as the plug-in's input, and the
// values it reports on its output gathered into the instance's list. The lists point at
// the object itself, so it stays where it was made.
class CallEvents
{
public:
    // The sort is stable, so events at the same frame keep their queued order. pending is
    // reordered in place and headers point into it, so pending must not change until the call is
    // over.
    template <typename Event>
    CallEvents (std::vector<Event>& pending, std::vector<std::pair<clap_id, double>>& reportedValues)
        : reported (reportedValues)
    {
        std::stable_sort (pending.begin(), pending.end(), [] (const Event& a, const Event& b) { return a.header.time < b.header.time; });
        for (const auto& event : pending)
            headers.push_back (&event.header);
    }

    CallEvents (const CallEvents&) = delete;
    CallEvents& operator= (const CallEvents&) = delete;

    const clap_input_events input { this, size, get };
    const clap_output_events output { this, push };

private:
    std::vector<const clap_event_header*> headers;
    std::vector<std::pair<clap_id, double>>& reported;

    static uint32_t size (const clap_input_events* list)
    {
        return (uint32_t) static_cast<const CallEvents*> (list->ctx)->headers.size();
    }

    static const clap_event_header* get (const clap_input_events* list, uint32_t index)
    {
        const auto& headers = static_cast<const CallEvents*> (list->ctx)->headers;
        return index < headers.size() ? headers[index] : nullptr;
    }

    // Only parameter values are kept, as (id, value) pairs. Every event is accepted, so the
    // plug-in never sees a full queue.
    static bool push (const clap_output_events* list, const clap_event_header* event)
    {
        auto* self = static_cast<const CallEvents*> (list->ctx);
        if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto* value = reinterpret_cast<const clap_event_param_value*> (event);
            self->reported.emplace_back (value->param_id, value->value);
        }
        return true;
    }
};
} // namespace

//==============================================================================
Instance::Instance (Module& module, const std::string& pluginId)
{
    // host_data points back at this Instance, and every host callback reaches it through from.
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "vesk-clap-host";
    host.vendor = "Vesk Audio";
    host.url = "https://www.veskaudio.com";
    host.version = "1.0.0";
    host.get_extension = &Instance::getExtension;
    // A restart is only flagged here and performed by idle. Requests made off the main thread are
    // counted separately so tests can check them.
    host.request_restart = [] (const clap_host* h)
    {
        auto& self = from (h);
        ++self.hostCalls.restartRequests;
        if (! self.onMainThread())
            ++self.hostCalls.restartRequestsOffMainThread;
        self.restartPending = true;
    };
    host.request_process = [] (const clap_host*) {};
    host.request_callback = [] (const clap_host* h) { ++from (h).hostCalls.callbackRequests; from (h).callbackPending = true; };

    if (! module.isLoaded())
    {
        createError = module.error();
        return;
    }

    const auto descriptors = module.descriptors();
    std::string id = pluginId;
    // An empty id selects the first descriptor the factory lists.
    if (id.empty() && ! descriptors.empty())
        id = descriptors.front()->id;

    const auto* factory = module.getFactory();
    plugin = factory->create_plugin (factory, &host, id.c_str());
    if (plugin == nullptr)
    {
        createError = "the factory creates no plug-in with the ID \"" + id + "\"";
        return;
    }

    // On a failed init the plug-in is destroyed at once and plugin is left null, so the destructor
    // does nothing.
    if (! plugin->init (plugin))
    {
        createError = "clap_plugin.init failed";
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;

    // deactivate stops processing first, so destroy finds the plug-in stopped and inactive.
    deactivate();
    plugin->destroy (plugin);
}

Instance& Instance::from (const clap_host* h) { return *static_cast<Instance*> (h->host_data); }

// A thread counts as main only while no audio call is under way. A plug-in that asks during
// runBlock or flushParameters on the main thread is therefore told it is on the audio thread.
bool Instance::onMainThread() const { return std::this_thread::get_id() == mainThread && ! insideAudioCall.load(); }

// The extension structures are function-local statics shared by every Instance. Each callback
// finds its own Instance through the clap_host it is given.
const void* Instance::getExtension (const clap_host*, const char* id)
{
    static const clap_host_log log {
        [] (const clap_host* h, clap_log_severity severity, const char* message)
        {
            if (severity == CLAP_LOG_HOST_MISBEHAVING || severity == CLAP_LOG_PLUGIN_MISBEHAVING)
                from (h).hostCalls.misbehaviour.emplace_back (message);
            if (severity >= CLAP_LOG_WARNING)
                std::cerr << "plug-in log (" << severity << "): " << message << "\n";
        }
    };
    static const clap_host_thread_check threadCheck {
        [] (const clap_host* h) { return from (h).onMainThread(); },
        [] (const clap_host* h) { return ! from (h).onMainThread(); },
    };
    static const clap_host_params params {
        [] (const clap_host* h, clap_param_rescan_flags flags)
        {
            auto& self = from (h);
            ++self.hostCalls.paramsRescans;
            if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                ++self.hostCalls.valueRescans;
            if (! self.onMainThread())
                ++self.hostCalls.rescansOffMainThread;
        },
        [] (const clap_host*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host*) {},
    };
    static const clap_host_latency latency { [] (const clap_host* h) { ++from (h).hostCalls.latencyChanges; } };
    static const clap_host_tail tail { [] (const clap_host*) {} };
    static const clap_host_state state { [] (const clap_host* h) { ++from (h).hostCalls.stateMarkedDirty; } };
    static const clap_host_timer_support timerSupport {
        [] (const clap_host* h, uint32_t periodMs, clap_id* timerId)
        {
            // Ids count up from nextTimerId and are never reused. idle fires every registered
            // timer once per round, whatever its period.
            auto& self = from (h);
            *timerId = self.nextTimerId++;
            self.timers.push_back ({ *timerId, periodMs });
            return true;
        },
        [] (const clap_host* h, clap_id timerId)
        {
            auto& timers = from (h).timers;
            timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (const Timer& t) { return t.id == timerId; }), timers.end());
            return true;
        },
    };
    static const clap_host_gui gui {
        [] (const clap_host*) {},
        [] (const clap_host* h, uint32_t width, uint32_t height)
        {
            auto& self = from (h);
            self.hostCalls.resizeRequests.emplace_back (width, height);
            // Without an onResizeRequest hook every resize is granted. With one, the hook's answer
            // goes back to the plug-in.
            return self.onResizeRequest == nullptr || self.onResizeRequest (width, height);
        },
        [] (const clap_host*) { return true; },
        [] (const clap_host*) { return true; },
        [] (const clap_host*, bool) {},
    };
    static const clap_host_preset_load presetLoad {
        [] (const clap_host* h, uint32_t, const char*, const char*, int32_t, const char* message)
        { from (h).hostCalls.presetLoadErrors.emplace_back (message != nullptr ? message : ""); },
        [] (const clap_host* h, uint32_t, const char*, const char*) { ++from (h).hostCalls.presetsLoaded; },
    };
    static const clap_host_audio_ports audioPorts {
        [] (const clap_host*, uint32_t) { return true; },
        [] (const clap_host*, uint32_t) {},
    };

    // Any id not in this table gets null, so the plug-in sees that extension as absent.
    const std::pair<const char*, const void*> offered[] = {
        { CLAP_EXT_LOG, &log }, { CLAP_EXT_THREAD_CHECK, &threadCheck }, { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_LATENCY, &latency }, { CLAP_EXT_TAIL, &tail }, { CLAP_EXT_STATE, &state },
        { CLAP_EXT_TIMER_SUPPORT, &timerSupport }, { CLAP_EXT_GUI, &gui }, { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_PRESET_LOAD, &presetLoad },
    };
    for (const auto& [name, extension] : offered)
        if (std::strcmp (name, id) == 0)
            return extension;
    return nullptr;
}

//==============================================================================
bool Instance::activate (double sampleRate, uint32_t maxFrames)
{
    // Deactivating first lets activate be called again with new settings. The 1 passed below is
    // the minimum frame count.
    deactivate();

    if (! plugin->activate (plugin, sampleRate, 1, maxFrames))
        return false;

    active = true;
    activeRate = sampleRate;
    activeMaxFrames = maxFrames;
    return true;
}

void Instance::stopProcessing()
{
    if (! processing)
        return;

    // stop_processing is an audio-thread call, so onMainThread reports false while it runs.
    insideAudioCall = true;
    plugin->stop_processing (plugin);
    insideAudioCall = false;
    processing = false;
}

void Instance::deactivate()
{
    if (! active)
        return;

    stopProcessing();
    plugin->deactivate (plugin);
    active = false;
}

void Instance::restart()
{
    // Cleared before activating, so a restart requested during the activation is kept for idle's
    // next round.
    restartPending = false;
    if (active)
        activate (activeRate, activeMaxFrames);
}

// At most four rounds. Each round runs on_main_thread if it was requested, fires every timer, then
// restarts if asked. For example, a callback that requests a restart whose activation requests
// another callback is served in two rounds. With timers registered and nothing pending, one round
// fires them and stops.
void Instance::idle()
{
    // A callback may ask for a restart and a restart for another callback: a few rounds.
    for (int round = 0; round < 4 && (callbackPending || restartPending || ! timers.empty()); ++round)
    {
        if (callbackPending.exchange (false))
            plugin->on_main_thread (plugin);

        if (const auto* timerSupport = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT))
            for (const auto timer : std::vector<Timer> (timers))
                timerSupport->on_timer (plugin, timer.id);

        if (restartPending)
            restart();

        if (! callbackPending && ! restartPending)
            break;
    }
}

//==============================================================================
std::vector<Parameter> Instance::parameters() const
{
    std::vector<Parameter> result;
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    if (params == nullptr)
        return result;

    // A parameter whose get_info fails is skipped, so positions in the result may differ from the
    // plug-in's indices.
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info info {};
        if (! params->get_info (plugin, i, &info))
            continue;

        Parameter p;
        p.id = info.id;
        p.name = info.name;
        p.module = info.module;
        p.minimum = info.min_value;
        p.maximum = info.max_value;
        p.defaultValue = info.default_value;
        p.flags = info.flags;
        p.cookie = info.cookie;
        result.push_back (p);
    }
    return result;
}

Parameter Instance::parameterNamed (const std::string& name) const
{
    // The first parameter with the name wins. No match returns a default-constructed Parameter.
    for (const auto& p : parameters())
        if (p.name == name)
            return p;
    return {};
}

bool Instance::value (clap_id id, double& result) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    return params != nullptr && params->get_value (plugin, id, &result);
}

std::string Instance::valueText (clap_id id, double plainValue) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    char text[CLAP_NAME_SIZE] {};
    // A failed conversion, or no params extension, gives an empty string.
    if (params == nullptr || ! params->value_to_text (plugin, id, plainValue, text, sizeof (text)))
        return {};
    return text;
}

bool Instance::valueFromText (clap_id id, const std::string& text, double& result) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    return params != nullptr && params->text_to_value (plugin, id, text.c_str(), &result);
}

namespace
{
// A parameter event of either kind at a frame, addressed to the parameter alone (no note,
// port, channel or key).
template <typename Event>
Event parameterEvent (const Parameter& parameter, uint16_t type, uint32_t frame)
{
    Event event {};
    event.header = { sizeof (Event), frame, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    event.param_id = parameter.id;
    event.cookie = parameter.cookie;
    // -1 in each of these fields is CLAP's wildcard, applying the event to every note, port,
    // channel and key.
    event.note_id = event.port_index = event.channel = event.key = -1;
    return event;
}
} // namespace

void Instance::queueValue (const Parameter& parameter, double plainValue, uint32_t frame)
{
    AnyEvent event {};
    event.value = parameterEvent<clap_event_param_value> (parameter, CLAP_EVENT_PARAM_VALUE, frame);
    event.value.value = plainValue;
    pending.push_back (event);
}

void Instance::queueModulation (const Parameter& parameter, double amount, uint32_t frame)
{
    AnyEvent event {};
    event.modulation = parameterEvent<clap_event_param_mod> (parameter, CLAP_EVENT_PARAM_MOD, frame);
    event.modulation.amount = amount;
    pending.push_back (event);
}

void Instance::flushParameters()
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    if (params == nullptr)
        return;

    // Sorts pending and points into it, so pending is cleared only after flush returns.
    const CallEvents events (pending, reported);

    // Flush runs on the audio thread while the plug-in is active, on the main thread otherwise.
    insideAudioCall = active;
    params->flush (plugin, &events.input, &events.output);
    insideAudioCall = false;
    pending.clear();
}

uint32_t Instance::latency() const
{
    const auto* latency = extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    return latency != nullptr ? latency->get (plugin) : 0;
}

uint32_t Instance::tail() const
{
    const auto* tail = extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    return tail != nullptr ? tail->get (plugin) : 0;
}

std::vector<clap_audio_port_info> Instance::audioPorts (bool isInput) const
{
    std::vector<clap_audio_port_info> result;
    if (const auto* ports = extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS))
        for (uint32_t i = 0; i < ports->count (plugin, isInput); ++i)
        {
            clap_audio_port_info info {};
            if (ports->get (plugin, i, isInput, &info))
                result.push_back (info);
        }
    return result;
}

std::vector<uint8_t> Instance::saveState() const
{
    std::vector<uint8_t> bytes;
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    if (state == nullptr)
        return bytes;

    VectorWriter writer;
    writer.bytes = &bytes;
    writer.stream.ctx = &writer;
    // A few bytes at a time, as a host writing to a file may take them.
    writer.stream.write = [] (const clap_ostream* stream, const void* buffer, uint64_t size) -> int64_t
    {
        auto* self = static_cast<VectorWriter*> (stream->ctx);
        // At most 1000 bytes per write, so the plug-in must loop on short writes. A save that
        // returns false discards whatever was written.
        const auto taken = std::min<uint64_t> (size, 1000);
        const auto* data = static_cast<const uint8_t*> (buffer);
        self->bytes->insert (self->bytes->end(), data, data + taken);
        return (int64_t) taken;
    };

    if (! state->save (plugin, &writer.stream))
        bytes.clear();
    return bytes;
}

// Needs no Instance, so another thread can load with it directly. Unlike loadState, it runs no
// idle afterwards.
bool loadStateFromBytes (const clap_plugin* plugin, const clap_plugin_state* state, const std::vector<uint8_t>& bytes)
{
    VectorReader reader;
    reader.bytes = &bytes;
    reader.stream.ctx = &reader;
    reader.stream.read = [] (const clap_istream* stream, void* buffer, uint64_t size) -> int64_t
    {
        auto* self = static_cast<VectorReader*> (stream->ctx);
        // At most 1000 bytes per read, and 0 once every byte is consumed, which ends the stream.
        // For example, a 2500-byte state reads as 1000, 1000, 500, then 0.
        const auto taken = std::min<uint64_t> ({ size, 1000, self->bytes->size() - self->position });
        std::memcpy (buffer, self->bytes->data() + self->position, taken);
        self->position += taken;
        return (int64_t) taken;
    };

    return state->load (plugin, &reader.stream);
}

bool Instance::loadState (const std::vector<uint8_t>& bytes)
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;

    const auto loaded = loadStateFromBytes (plugin, state, bytes);
    // Runs at once any restart or callback the load requested, so latency and values are current
    // on return.
    idle();
    return loaded;
}

//==============================================================================
void Instance::runBlock (const float* const* input, float* const* output, uint32_t channels, uint32_t frames)
{
    if (! active)
        return;

    // Processing on the main thread makes it the audio thread for the call.
    const bool fromMainThread = std::this_thread::get_id() == mainThread;
    // Set only for a call from the main thread. On any other thread onMainThread already reports
    // false.
    if (fromMainThread)
        insideAudioCall = true;
    if (! processing)
        processing = plugin->start_processing (plugin);

    const CallEvents events (pending, reported);

    clap_audio_buffer inputs {};
    inputs.data32 = const_cast<float**> (input);
    inputs.channel_count = channels;
    clap_audio_buffer outputs {};
    outputs.data32 = const_cast<float**> (output);
    outputs.channel_count = channels;

    clap_process process {};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.audio_inputs = &inputs;
    process.audio_outputs = &outputs;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = &events.input;
    process.out_events = &events.output;

    plugin->process (plugin, &process);
    if (fromMainThread)
        insideAudioCall = false;

    // Advances by the frames actually given, so a short last block moves it by fewer.
    steadyTime += frames;
    pending.clear();
}

hosttest::Audio Instance::process (const hosttest::Audio& input, uint32_t blockLength, const std::vector<Automation>& automation)
{
    hosttest::Audio output;
    output.sampleRate = input.sampleRate;
    // Zero-filled, so an inactive plug-in, for which runBlock returns at once, yields silence.
    output.channels.assign ((size_t) input.numChannels(), std::vector<float> ((size_t) input.numFrames(), 0.0f));

    const auto channels = (uint32_t) input.numChannels();
    std::vector<const float*> in (channels);
    std::vector<float*> out (channels);

    for (uint32_t start = 0; start < (uint32_t) input.numFrames(); start += blockLength)
    {
        // The last block may be short. For example, 1000 frames in blocks of 256 give 256, 256,
        // 256 and 232.
        const auto frames = std::min (blockLength, (uint32_t) input.numFrames() - start);
        for (const auto& point : automation)
            if (point.frame >= start && point.frame < start + frames)
                queueValue (point.parameter, point.plainValue, point.frame - start);
        for (uint32_t c = 0; c < channels; ++c)
        {
            in[c] = input.channels[c].data() + start;
            out[c] = output.channels[c].data() + start;
        }
        runBlock (in.data(), out.data(), channels, frames);
        // Serves restarts between blocks. A restart reactivates the plug-in, which stops
        // processing, and the next runBlock starts it again.
        idle();
    }
    return output;
}
} // namespace claphost
