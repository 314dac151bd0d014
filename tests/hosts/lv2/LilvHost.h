#pragma once

#include "common/WavFile.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A small offline LV2 host on lilv, the library most Linux hosts load LV2 plug-ins with.
// It knows nothing about the plug-in's code: everything comes from the bundle's
// description and its binary, as in any other host.
namespace lilvhost
{
// The URID map and unmap features: one number per URI, for the whole process.
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map* mapFeatureData() { return &mapData; }
    LV2_URID_Unmap* unmapFeatureData() { return &unmapData; }

private:
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

// One parameter as the bundle's description declares it: a control input port with no
// designation (the host's bypass and free-wheeling flag are ports of their own).
struct DescribedParameter
{
    uint32_t index = 0;
    std::string id; // the port's symbol
    std::string label; // the port's name
    float minimum = 0, maximum = 0, defaultValue = 0;
    bool hasRange = false;
    bool toggled = false, integer = false, enumeration = false;
    std::string unit; // the units: URI, if any
    std::vector<std::pair<float, std::string>> scalePoints; // value and label, in value order
};

struct DescribedPreset
{
    std::string uri;
    std::string label;
};

// A lilv world holding one bundle, loaded from its folder, and the plug-in it describes.
class Bundle
{
public:
    Bundle (const std::string& bundleFolder, const std::string& pluginUri);
    ~Bundle();
    Bundle (const Bundle&) = delete;
    Bundle& operator= (const Bundle&) = delete;

    bool isLoaded() const { return plugin != nullptr; }
    const std::string& error() const { return loadError; }

    LilvWorld* getWorld() const { return world; }
    const LilvPlugin* getPlugin() const { return plugin; }
    UridMap& getUrids() { return urids; }
    const std::string& getPluginUri() const { return uri; }

    std::string getName() const;
    std::vector<std::string> getRequiredFeatures() const;
    // In port order.
    std::vector<DescribedParameter> getParameters() const;
    // The presets in program order: the description numbers them preset1, preset2, ...
    std::vector<DescribedPreset> getPresets() const;

private:
    std::vector<std::string> stringsOf (const LilvNode* subject, const char* predicate) const;

    UridMap urids;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::string uri;
    std::string loadError;
};

class Instance
{
public:
    Instance (Bundle& bundle, double sampleRate, int maxBlockLength);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isReady() const { return instance != nullptr; }
    const std::string& error() const { return instantiateError; }

    int numAudioInputs() const { return static_cast<int> (audioInputs.size()); }
    int numAudioOutputs() const { return static_cast<int> (audioOutputs.size()); }
    int getMaxBlockLength() const { return maxBlock; }

    // Sets the parameter's control port (its symbol is the parameter's ID) to a value in the
    // port's units, as a host's generic controls do. Returns false when there is no such port.
    bool setParameter (const std::string& id, float portValue) { return setControl (id, portValue); }

    // One block of at most maxBlockLength frames; input and output hold one pointer per
    // audio port.
    void runBlock (const float* const* input, float* const* output, int frames);

    // A whole signal, block by block; the last block may be shorter.
    hosttest::Audio process (const hosttest::Audio& input, int blockLength);

    // The value of the latency output port (lv2:reportsLatency), or -1 without one.
    float latency() const;

    // Sets a control input port by its symbol, as a host's generic controls do. Returns
    // false when there is no such port.
    bool setControl (const std::string& symbol, float value);

    // The processor time this thread spent inside the plug-in's run calls so far.
    std::chrono::nanoseconds timeInRun() const { return runTime; }

    // The value a control port holds now: the host's for an input port, the plug-in's for an
    // output port. Empty when there is no such port.
    std::optional<float> control (const std::string& symbol) const;

    // Deactivates the plug-in and activates it again, as a host that opens a session does
    // after loading its state.
    void activateAgain();

    // Through lilv's state API, as a host does with presets and sessions.
    bool applyPreset (const std::string& presetUri, std::string& error);
    LilvState* saveState();
    void restoreState (const LilvState* state);

    // For a host thread that restores through the plug-in's state interface itself while
    // blocks run (port values stay the audio thread's).
    LilvInstance* lilvInstance() const { return instance; }
    const LV2_Feature* const* featureList() const { return features.data(); }

private:
    struct ControlPort
    {
        uint32_t index;
        std::string symbol;
        bool isInput;
        bool reportsLatency;
        float value;
    };

    Bundle& owner;
    LilvInstance* instance = nullptr;
    std::string instantiateError;
    int maxBlock;

    std::vector<uint32_t> audioInputs, audioOutputs;
    std::vector<std::vector<float>> inputBuffers, outputBuffers;
    std::vector<std::unique_ptr<ControlPort>> controls;
    std::vector<uint64_t> eventsIn, eventsOut; // 64-bit words keep the atoms aligned
    bool haveEventsIn = false, haveEventsOut = false;

    std::chrono::nanoseconds runTime {};

    int32_t optionMinBlock = 1, optionMaxBlock, optionNominalBlock, optionSequenceSize;
    float optionSampleRate;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;

    struct Urids
    {
        LV2_URID atomFloat, atomInt, atomSequence, atomChunk;
    } ids {};
};
} // namespace lilvhost
