/*
 * Hosts one LV2 plug-in offline through lilv so that tests can run it and inspect it. Bundle loads
 * a single bundle folder into a lilv world of its own and finds the requested plug-in there. It
 * also reads the plug-in's parameters and presets from that description. Instance takes a loaded
 * Bundle and does the following in order: maps URIDs through the bundle's UridMap, sizes the event
 * buffers, builds the options and features, refuses any required feature it lacks, instantiates
 * the plug-in, connects every port to host-owned storage and activates. runBlock and process then
 * move audio through the port buffers, while control values live in ControlPort records whose
 * addresses the plug-in holds, so that presets and state save or restore read and write them
 * directly. Instance keeps a reference to its Bundle and uses its world and URID map after
 * construction, so the Bundle must outlive it.
 */
#include "lv2/LilvHost.h"
#include "probe/ProbeMarks.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <time.h>

namespace lilvhost
{
namespace
{
    // The predicate getPresets uses to find each preset's label.
    constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

    // Room for a plug-in's events in one block, whatever its description asks.
    constexpr size_t smallestEventBufferBytes = 16384;

    // This thread's processor time: what a run call costs, however busy the machine.
    std::chrono::nanoseconds threadTime()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        // Seconds and nanoseconds are summed into one count, so the difference of two readings is
        // the processor time spent between them.
        return std::chrono::seconds (now.tv_sec) + std::chrono::nanoseconds (now.tv_nsec);
    }

    // Frees the lilv node it holds when it goes out of scope, so early returns leak nothing.
    // Copying is deleted so that the node is freed once. The conversion lets it be passed wherever
    // lilv takes a const LilvNode*.
    struct NodeOwner
    {
        explicit NodeOwner (LilvNode* n) : node (n) {}
        ~NodeOwner() { lilv_node_free (node); }
        NodeOwner (const NodeOwner&) = delete;
        NodeOwner& operator= (const NodeOwner&) = delete;
        operator const LilvNode*() const { return node; }
        LilvNode* node;
    };

    // Only numeric literals convert; a null node, a string or a URI gives the fallback, so an
    // absent bound reads as 0 in getParameters.
    float nodeAsFloat (const LilvNode* node, float fallback)
    {
        if (node != nullptr && (lilv_node_is_float (node) || lilv_node_is_int (node)))
            return lilv_node_as_float (node);
        return fallback;
    }

    // URIs come back as their URI and other nodes as their string form; null gives an empty
    // string.
    std::string nodeAsText (const LilvNode* node)
    {
        if (node == nullptr)
            return {};
        if (lilv_node_is_uri (node))
            return lilv_node_as_uri (node);
        if (const char* text = lilv_node_as_string (node))
            return text;
        return {};
    }
} // namespace

//==============================================================================
UridMap::UridMap()
{
    mapData.handle = this;
    // The lambdas capture nothing, so they convert to the plain C function pointers LV2 expects;
    // each casts the handle back to this object. The handles point at this object, which cannot
    // move, since the mutex member makes it neither copyable nor movable.
    mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
}

LV2_URID UridMap::map (const char* uri)
{
    // Plug-ins may map from any thread outside the audio callback.
    const std::lock_guard<std::mutex> guard (lock);

    // A URI mapped before gets its earlier number back, so each URI has exactly one URID.
    if (const auto found = ids.find (uri); found != ids.end())
        return found->second;

    // Each URI is kept on the heap, so the pointers unmap returns stay valid while the vector
    // grows.
    uris.push_back (std::make_unique<std::string> (uri));
    // URIDs count from 1 in mapping order, so the first URI gets 1 and the second gets 2. Zero is
    // never handed out, because LV2 keeps it for no URID.
    const auto urid = static_cast<LV2_URID> (uris.size());
    ids.emplace (uri, urid);
    return urid;
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Zero and any number above the last one handed out give nullptr; otherwise URID 3, for
    // example, reads uris[2].
    if (urid == 0 || urid > uris.size())
        return nullptr;
    return uris[urid - 1]->c_str();
}

//==============================================================================
Bundle::Bundle (const std::string& bundleFolder, const std::string& pluginUri)
    : uri (pluginUri)
{
    // The world is created before any check, so the destructor can free it on every path,
    // including the early returns.
    world = lilv_world_new();

    std::error_code code;
    // The error_code overloads report a missing or unreadable path instead of throwing. Each
    // failure leaves plugin null, so isLoaded is false and error() says why.
    if (! std::filesystem::is_directory (bundleFolder, code))
    {
        loadError = "no LV2 bundle folder at " + bundleFolder;
        return;
    }

    if (! std::filesystem::exists (std::filesystem::path (bundleFolder) / "manifest.ttl", code))
    {
        loadError = "the bundle " + bundleFolder + " has no manifest.ttl";
        return;
    }

    // Only this bundle: what is installed elsewhere on the machine plays no part.
    auto folder = std::filesystem::absolute (bundleFolder).lexically_normal().string();
    // The trailing slash makes the file URI name the folder itself, as a bundle URI does.
    if (folder.back() != '/')
        folder += '/';

    const NodeOwner bundleUri (lilv_new_file_uri (world, nullptr, folder.c_str()));
    lilv_world_load_bundle (world, bundleUri);

    const NodeOwner pluginNode (lilv_new_uri (world, pluginUri.c_str()));
    const auto* all = lilv_world_get_all_plugins (world);
    // Only this bundle is in the world, so any plug-in found comes from it.
    plugin = lilv_plugins_get_by_uri (all, pluginNode);

    if (plugin == nullptr)
    {
        loadError = "the bundle " + bundleFolder + " describes no plug-in <" + pluginUri + ">; it describes:";
        // Lists every plug-in URI the bundle does describe, so a mistyped URI shows up in the
        // message.
        LILV_FOREACH (plugins, i, all)
            loadError += " <" + std::string (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (all, i)))) + ">";
        return;
    }

    // Loads each preset's own resource now, so its port values and label are in the world when a
    // preset is applied later.
    for (const auto& preset : getPresets())
    {
        const NodeOwner node (lilv_new_uri (world, preset.uri.c_str()));
        lilv_world_load_resource (world, node);
    }
}

Bundle::~Bundle()
{
    lilv_world_free (world);
}

std::string Bundle::getName() const
{
    if (plugin == nullptr)
        return {};

    // The name node is the caller's to free once it has been converted to text.
    LilvNode* name = lilv_plugin_get_name (plugin);
    auto text = nodeAsText (name);
    lilv_node_free (name);
    return text;
}

std::vector<std::string> Bundle::getRequiredFeatures() const
{
    std::vector<std::string> result;
    if (plugin == nullptr)
        return result;

    // Returns the URIs of the features the plug-in requires; Instance compares each of them
    // against what it provides.
    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    LILV_FOREACH (nodes, i, required)
        result.push_back (nodeAsText (lilv_nodes_get (required, i)));
    lilv_nodes_free (required);
    return result;
}

// Collects every object of the subject and predicate as text; the null object argument matches any
// value.
std::vector<std::string> Bundle::stringsOf (const LilvNode* subject, const char* predicate) const
{
    std::vector<std::string> result;
    const NodeOwner predicateNode (lilv_new_uri (world, predicate));
    LilvNodes* nodes = lilv_world_find_nodes (world, subject, predicateNode, nullptr);
    LILV_FOREACH (nodes, i, nodes)
        result.push_back (nodeAsText (lilv_nodes_get (nodes, i)));
    lilv_nodes_free (nodes);
    return result;
}

std::vector<DescribedParameter> Bundle::getParameters() const
{
    std::vector<DescribedParameter> result;
    if (plugin == nullptr)
        return result;

    const NodeOwner controlClass (lilv_new_uri (world, LV2_CORE__ControlPort));
    const NodeOwner inputClass (lilv_new_uri (world, LV2_CORE__InputPort));
    const NodeOwner designationKey (lilv_new_uri (world, LV2_CORE__designation));
    const NodeOwner unitKey (lilv_new_uri (world, LV2_UNITS__unit));
    const NodeOwner toggled (lilv_new_uri (world, LV2_CORE__toggled));
    const NodeOwner integer (lilv_new_uri (world, LV2_CORE__integer));
    const NodeOwner enumeration (lilv_new_uri (world, LV2_CORE__enumeration));

    // The result follows port index order.
    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        // Skips audio, atom and output ports, so only control inputs become parameters.
        if (! lilv_port_is_a (plugin, port, controlClass) || ! lilv_port_is_a (plugin, port, inputClass))
            continue;

        // Any designation at all excludes the port, whatever it designates.
        LilvNodes* designations = lilv_port_get_value (plugin, port, designationKey);
        const bool designated = designations != nullptr && lilv_nodes_size (designations) > 0;
        lilv_nodes_free (designations);
        if (designated)
            continue;

        DescribedParameter parameter;
        parameter.index = index;
        // The symbol node belongs to the plug-in and is not freed, whereas the name node below is
        // the caller's and is held by NodeOwner.
        parameter.id = nodeAsText (lilv_port_get_symbol (plugin, port));
        const NodeOwner name (lilv_port_get_name (plugin, port));
        parameter.label = nodeAsText (name);

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
        // Both bounds must be present. A missing bound still reads as 0, so the minimum and
        // maximum alone cannot tell 0 from absent.
        parameter.hasRange = minimum != nullptr && maximum != nullptr;
        parameter.minimum = nodeAsFloat (minimum, 0.0f);
        parameter.maximum = nodeAsFloat (maximum, 0.0f);
        parameter.defaultValue = nodeAsFloat (defaultValue, 0.0f);
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        parameter.toggled = lilv_port_has_property (plugin, port, toggled);
        parameter.integer = lilv_port_has_property (plugin, port, integer);
        parameter.enumeration = lilv_port_has_property (plugin, port, enumeration);

        LilvNodes* units = lilv_port_get_value (plugin, port, unitKey);
        // Only the first unit is kept when a port declares several.
        if (units != nullptr && lilv_nodes_size (units) > 0)
            parameter.unit = nodeAsText (lilv_nodes_get_first (units));
        lilv_nodes_free (units);

        std::vector<std::pair<float, std::string>> points;
        LilvScalePoints* scalePoints = lilv_port_get_scale_points (plugin, port);
        LILV_FOREACH (scale_points, i, scalePoints)
        {
            const auto* point = lilv_scale_points_get (scalePoints, i);
            // A scale point with a non-numeric value sorts as 0.
            points.emplace_back (nodeAsFloat (lilv_scale_point_get_value (point), 0.0f),
                                 nodeAsText (lilv_scale_point_get_label (point)));
        }
        lilv_scale_points_free (scalePoints);

        // Pairs sort by value, and by label when the values are equal.
        std::sort (points.begin(), points.end());
        parameter.scalePoints = std::move (points);

        result.push_back (std::move (parameter));
    }

    return result;
}

std::vector<DescribedPreset> Bundle::getPresets() const
{
    std::vector<DescribedPreset> result;
    if (plugin == nullptr)
        return result;

    const NodeOwner presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    const NodeOwner labelKey (lilv_new_uri (world, rdfsLabel));
    // Finds the resources of class Preset that the description relates to this plug-in.
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);

    std::vector<std::pair<long, DescribedPreset>> numbered;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* node = lilv_nodes_get (presets, i);
        const NodeOwner label (lilv_world_get (world, node, labelKey, nullptr));
        DescribedPreset preset { nodeAsText (node), nodeAsText (label) };

        // "...:preset12" is program 11; presets without a number go last, by URI.
        const auto digits = preset.uri.find_last_not_of ("0123456789") + 1;
        const long number = digits < preset.uri.size() ? std::strtol (preset.uri.c_str() + digits, nullptr, 10) : 1L << 30;
        numbered.emplace_back (number, std::move (preset));
    }
    lilv_nodes_free (presets);

    // Equal numbers fall back to URI order, so the result is the same on every run.
    std::sort (numbered.begin(), numbered.end(), [] (const auto& a, const auto& b)
               { return a.first != b.first ? a.first < b.first : a.second.uri < b.second.uri; });

    for (auto& entry : numbered)
        result.push_back (std::move (entry.second));
    return result;
}

//==============================================================================
Instance::Instance (Bundle& bundle, double sampleRate, int maxBlockLength)
    : owner (bundle)
    , maxBlock (std::max (1, maxBlockLength))
{
    // Takes the bundle's error and leaves the instance null, so isReady is false and runBlock
    // writes silence.
    if (! bundle.isLoaded())
    {
        instantiateError = bundle.error();
        return;
    }

    auto& urids = bundle.getUrids();
    // Mapped once here: Float types the sample rate option and state port values, Int types the
    // block and sequence options, and Chunk marks the free space in the output event buffer.
    ids.atomFloat = urids.map (LV2_ATOM__Float);
    ids.atomInt = urids.map (LV2_ATOM__Int);
    ids.atomSequence = urids.map (LV2_ATOM__Sequence);
    ids.atomChunk = urids.map (LV2_ATOM__Chunk);

    auto* world = bundle.getWorld();
    const auto* plugin = bundle.getPlugin();

    const NodeOwner audioClass (lilv_new_uri (world, LV2_CORE__AudioPort));
    const NodeOwner controlClass (lilv_new_uri (world, LV2_CORE__ControlPort));
    const NodeOwner atomClass (lilv_new_uri (world, LV2_ATOM__AtomPort));
    const NodeOwner inputClass (lilv_new_uri (world, LV2_CORE__InputPort));
    const NodeOwner reportsLatency (lilv_new_uri (world, LV2_CORE__reportsLatency));
    const NodeOwner latencyDesignation (lilv_new_uri (world, LV2_CORE__latency));
    const NodeOwner connectionOptional (lilv_new_uri (world, LV2_CORE__connectionOptional));
    const NodeOwner minimumSizeKey (lilv_new_uri (world, LV2_RESIZE_PORT__minimumSize));
    const NodeOwner designationKey (lilv_new_uri (world, LV2_CORE__designation));

    // Event buffers as large as the largest atom port asks for.
    size_t eventBytes = smallestEventBufferBytes;
    const auto numPorts = lilv_plugin_get_num_ports (plugin);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        if (lilv_port_is_a (plugin, port, atomClass))
        {
            LilvNodes* sizes = lilv_port_get_value (plugin, port, minimumSizeKey);
            if (sizes != nullptr && lilv_nodes_size (sizes) > 0)
                eventBytes = std::max (eventBytes, static_cast<size_t> (lilv_node_as_int (lilv_nodes_get_first (sizes))));
            lilv_nodes_free (sizes);
        }
    }

    // Rounds up to whole 8-byte words, so 16389 becomes 16392. The buffers are held as uint64_t
    // words, which keeps them 8-byte aligned.
    eventBytes = (eventBytes + 7) & ~static_cast<size_t> (7);
    // Both buffers have the same size; runBlock takes the forge's capacity from eventsIn.
    eventsIn.assign (eventBytes / 8, 0);
    eventsOut.assign (eventBytes / 8, 0);

    // The options a JUCE plug-in reads at instantiation: rate, block lengths, sequence size.
    optionSampleRate = static_cast<float> (sampleRate);
    // The options point at these member fields, so the fields must stay where they are for the
    // instance's lifetime, which the deleted copy operations ensure. The nominal block length is
    // the maximum, and the minimum stays at 1.
    optionMaxBlock = maxBlock;
    optionNominalBlock = maxBlock;
    optionSequenceSize = static_cast<int32_t> (eventBytes);

    // Every option applies to the instance as a whole (subject 0), with its key mapped through the
    // bundle's URIDs.
    const auto option = [&] (const char* key, uint32_t size, LV2_URID type, const void* value)
    { return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urids.map (key), size, type, value }; };

    // The all-zero last entry ends the array, as the options feature requires.
    options = {
        option (LV2_PARAMETERS__sampleRate, sizeof (float), ids.atomFloat, &optionSampleRate),
        option (LV2_BUF_SIZE__minBlockLength, sizeof (int32_t), ids.atomInt, &optionMinBlock),
        option (LV2_BUF_SIZE__maxBlockLength, sizeof (int32_t), ids.atomInt, &optionMaxBlock),
        option (LV2_BUF_SIZE__nominalBlockLength, sizeof (int32_t), ids.atomInt, &optionNominalBlock),
        option (LV2_BUF_SIZE__sequenceSize, sizeof (int32_t), ids.atomInt, &optionSequenceSize),
        LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    // featureStorage is filled once, before features takes pointers into it, so those pointers
    // stay valid. The bounded block length feature carries no data and stands for the limit that
    // runBlock keeps by clamping.
    featureStorage = {
        { LV2_URID__map, urids.mapFeatureData() },
        { LV2_URID__unmap, urids.unmapFeatureData() },
        { LV2_OPTIONS__options, options.data() },
        { LV2_BUF_SIZE__boundedBlockLength, nullptr },
    };
    // The list ends with a null pointer, as LV2 requires.
    for (auto& feature : featureStorage)
        features.push_back (&feature);
    features.push_back (nullptr);

    // Refuse what a real host would refuse: a required feature nobody provides.
    for (const auto& required : bundle.getRequiredFeatures())
    {
        // Features are matched by URI string, so any required feature other than these four stops
        // instantiation before the plug-in is loaded.
        const bool provided = std::any_of (featureStorage.begin(), featureStorage.end(),
                                           [&] (const LV2_Feature& f) { return required == f.URI; });
        if (! provided)
        {
            instantiateError = "the plug-in requires the feature <" + required + ">, which this host does not provide";
            return;
        }
    }

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    if (instance == nullptr)
    {
        instantiateError = "lilv_plugin_instantiate failed for <" + bundle.getPluginUri() + ">";
        return;
    }

    // A second pass connects every port before the plug-in runs; a port of an unknown kind, unless
    // its connection is optional, aborts the whole instance.
    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& indices = isInput ? audioInputs : audioOutputs;
            auto& buffers = isInput ? inputBuffers : outputBuffers;
            indices.push_back (index);
            // Each audio buffer holds maxBlock frames, enough for any clamped block.
            buffers.emplace_back (static_cast<size_t> (maxBlock), 0.0f);
            // When the outer vector reallocates, the inner vectors move but keep their heap
            // storage, so pointers connected earlier stay valid.
            lilv_instance_connect_port (instance, index, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            LilvNode* designation = lilv_port_get (plugin, port, designationKey);

            // Each record is held through a unique_ptr, so its value keeps its address while
            // controls grows; the plug-in reads and writes through that address.
            auto control = std::make_unique<ControlPort>();
            control->index = index;
            control->symbol = symbol;
            control->isInput = isInput;
            // A latency port is an output that has the reportsLatency property or the latency
            // designation.
            control->reportsLatency = ! isInput
                                   && (lilv_port_has_property (plugin, port, reportsLatency)
                                       || (designation != nullptr && lilv_node_equals (designation, latencyDesignation)));
            // Inputs start at their described default, or 0 without one. Outputs start at -1 until
            // the plug-in writes them.
            control->value = isInput ? nodeAsFloat (defaultValue, 0.0f) : -1.0f;
            lilv_node_free (defaultValue);
            lilv_node_free (designation);

            lilv_instance_connect_port (instance, index, &control->value);
            controls.push_back (std::move (control));
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            // One buffer serves each direction, so several atom ports of the same direction share
            // it.
            auto& buffer = isInput ? eventsIn : eventsOut;
            (isInput ? haveEventsIn : haveEventsOut) = true;
            lilv_instance_connect_port (instance, index, buffer.data());
        }
        else if (lilv_port_has_property (plugin, port, connectionOptional))
        {
            // The optional port is connected to null.
            lilv_instance_connect_port (instance, index, nullptr);
        }
        else
        {
            instantiateError = "port \"" + symbol + "\" is of a kind this host does not know";
            // The instance was never activated, so it is freed without deactivation; the null
            // pointer makes the destructor skip it.
            lilv_instance_free (instance);
            instance = nullptr;
            return;
        }
    }

    // Activation comes only after every port is connected.
    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        // Every non-null instance was activated in the constructor, so it is deactivated here
        // before it is freed.
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Instance::activateAgain()
{
    if (instance == nullptr)
        return;
    // The port connections stay as they are; only the activation cycle is repeated.
    lilv_instance_deactivate (instance);
    lilv_instance_activate (instance);
}

void Instance::runBlock (const float* const* input, float* const* output, int frames)
{
    // Frames are cut to the port buffer length: 600 with a maximum of 512 runs 512 frames, and a
    // negative count runs none. Output past the clamped count is left as it was.
    frames = std::clamp (frames, 0, maxBlock);

    if (instance == nullptr)
    {
        // Without an instance, zeroes one output for each audio output port connected before the
        // failure; if none were connected, nothing is written.
        for (size_t c = 0; c < outputBuffers.size(); ++c)
            std::fill (output[c], output[c] + frames, 0.0f);
        return;
    }

    const auto bytes = eventsIn.size() * sizeof (uint64_t);

    // An atom input port, where a plug-in has one, gets an empty sequence: the host talks to
    // this plug-in through its control ports.
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, owner.getUrids().mapFeatureData());
    // Rewritten before every run, so the input always reads as an empty sequence, whatever the
    // buffer held before.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (eventsIn.data()), bytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    lv2_atom_forge_pop (&forge, &sequence);

    // The output sequence is handed over empty, its size the room the plug-in may fill.
    auto* out = reinterpret_cast<LV2_Atom*> (eventsOut.data());
    // For 16384 bytes the size is 16376, the capacity minus the atom header. A Chunk of that size
    // tells the plug-in how much room it has.
    out->size = static_cast<uint32_t> (eventsOut.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
    out->type = ids.atomChunk;

    // input must hold one pointer per audio input port, each with at least frames samples.
    for (size_t c = 0; c < inputBuffers.size(); ++c)
        std::copy (input[c], input[c] + frames, inputBuffers[c].begin());

    // Only the run call is timed, in this thread's processor time, and the total builds up over
    // every block.
    const auto before = threadTime();
    {
        // The call probe, when preloaded, counts what the plug-in's run does.
        const probe::ScopedCall marked (probe::marks(), probe::pluginCall);
        lilv_instance_run (instance, static_cast<uint32_t> (frames));
    }
    runTime += threadTime() - before;

    for (size_t c = 0; c < outputBuffers.size(); ++c)
        std::copy (outputBuffers[c].begin(), outputBuffers[c].begin() + frames, output[c]);
}

hosttest::Audio Instance::process (const hosttest::Audio& input, int blockLength)
{
    hosttest::Audio output;
    output.sampleRate = input.sampleRate;
    // One zero-filled channel per audio output port, as long as the input.
    output.channels.assign (audioOutputs.size(), std::vector<float> (static_cast<size_t> (input.numFrames())));

    // Block lengths outside 1 to maxBlock are clamped into that range.
    const auto block = std::clamp (blockLength, 1, maxBlock);
    std::vector<const float*> in (audioInputs.size());
    std::vector<float*> out (audioOutputs.size());

    for (int start = 0; start < input.numFrames(); start += block)
    {
        // For 1000 frames in blocks of 256, this runs 256, 256, 256 and then 232 frames.
        const auto frames = std::min (block, input.numFrames() - start);

        // A mono file feeds every input port; further ports get its last channel.
        for (size_t c = 0; c < in.size(); ++c)
            in[c] = input.channels[std::min (c, input.channels.size() - 1)].data() + start;
        for (size_t c = 0; c < out.size(); ++c)
            out[c] = output.channels[c].data() + start;

        // Each block writes straight into the output channels at its offset.
        runBlock (in.data(), out.data(), frames);
    }

    return output;
}

// Only input ports can be set; the first port with a matching symbol takes the value.
bool Instance::setControl (const std::string& symbol, float value)
{
    for (auto& control : controls)
        if (control->isInput && control->symbol == symbol)
        {
            control->value = value;
            return true;
        }
    return false;
}

// Searches input and output ports alike and returns the first one with a matching symbol.
std::optional<float> Instance::control (const std::string& symbol) const
{
    for (const auto& port : controls)
        if (port->symbol == symbol)
            return port->value;
    return {};
}

// Returns the first latency port found; its value is -1 until the plug-in writes it.
float Instance::latency() const
{
    for (const auto& control : controls)
        if (control->reportsLatency)
            return control->value;
    return -1.0f;
}

bool Instance::applyPreset (const std::string& presetUri, std::string& error)
{
    auto* world = owner.getWorld();
    const NodeOwner node (lilv_new_uri (world, presetUri.c_str()));
    // Loading the preset's resource again makes sure its data is in the world, even for a URI the
    // bundle's preset list did not contain.
    lilv_world_load_resource (world, node);

    // Without an instance, no state is built, so the call fails with the same message as for a
    // preset without state.
    LilvState* state = instance != nullptr ? lilv_state_new_from_world (world, owner.getUrids().mapFeatureData(), node) : nullptr;
    if (state == nullptr)
    {
        error = "lilv found no state for the preset <" + presetUri + ">";
        return false;
    }

    // The state's port values reach the control records through restoreState's callback; the state
    // is freed once restored.
    restoreState (state);
    lilv_state_free (state);
    return true;
}

LilvState* Instance::saveState()
{
    if (instance == nullptr)
        return nullptr;

    // lilv asks for each port by symbol. Only control inputs answer, with a pointer to their live
    // float value; any other port is reported as absent with size and type 0.
    const auto getPortValue = [] (const char* symbol, void* userData, uint32_t* size, uint32_t* type) -> const void*
    {
        auto* self = static_cast<Instance*> (userData);
        for (const auto& control : self->controls)
            if (control->isInput && control->symbol == symbol)
            {
                *size = sizeof (float);
                *type = self->ids.atomFloat;
                return &control->value;
            }
        *size = 0;
        *type = 0;
        return nullptr;
    };

    // No directories are passed, so no files are copied or linked into the state. The caller owns
    // the returned state and frees it with lilv_state_free, as applyPreset does with its own.
    return lilv_state_new_from_instance (owner.getPlugin(), instance, owner.getUrids().mapFeatureData(),
                                         nullptr, nullptr, nullptr, nullptr, getPortValue, this,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}

void Instance::restoreState (const LilvState* state)
{
    if (instance == nullptr || state == nullptr)
        return;

    // Only a float value for a control input port is written. A value of another type or size,
    // such as an Int, leaves the port unchanged.
    const auto setPortValue = [] (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
    {
        auto* self = static_cast<Instance*> (userData);
        for (auto& control : self->controls)
            if (control->isInput && control->symbol == symbol && size == sizeof (float) && type == self->ids.atomFloat)
                std::memcpy (&control->value, value, sizeof (float));
    };

    // The feature list is passed on, so the plug-in's own restore gets the same URID map and
    // options it was instantiated with.
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
}
} // namespace lilvhost
