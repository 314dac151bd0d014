// vesk-lv2-probe-run: the probe scenario (ProbeScenario.h) through the LV2 bundle in the lilv
// host. Parameters and programs go through the control ports, as LV2 hosts apply presets: the
// preset's port values are written between runs. A second thread restores saved states
// through the plug-in's state interface while blocks run. Preload the call probe to count
// what each run() does.
//
//   vesk-lv2-probe-run --bundle DIR [--blocks N]

#include "lv2/LilvHost.h"
#include "probe/ProbeMarks.h"
#include "probe/ProbeScenario.h"

#include <lilv/lilv.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* pluginUri = "https://www.veskaudio.com/plugins/q84d";

using PortValues = std::vector<std::pair<std::string, float>>;

PortValues presetPortValues (lilvhost::Bundle& bundle, const std::string& presetUri)
{
    PortValues values;
    auto* world = bundle.getWorld();
    LilvNode* node = lilv_new_uri (world, presetUri.c_str());
    LilvState* state = lilv_state_new_from_world (world, bundle.getUrids().mapFeatureData(), node);
    lilv_node_free (node);
    if (state == nullptr)
        return values;

    struct Collect
    {
        PortValues* values;
        LV2_URID atomFloat;
    } collect { &values, bundle.getUrids().map ("http://lv2plug.in/ns/ext/atom#Float") };

    lilv_state_emit_port_values (
        state,
        [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
        {
            auto& c = *static_cast<Collect*> (user);
            if (size == sizeof (float) && type == c.atomFloat)
            {
                float v;
                std::memcpy (&v, value, sizeof v);
                c.values->emplace_back (symbol, v);
            }
        },
        &collect);
    lilv_state_free (state);
    return values;
}
} // namespace

int main (int argc, char** argv)
{
    std::string bundlePath;
    int blocks = 0;
    if (! probe::scenario::readCommandLine (argc, argv, "--bundle", "vesk-lv2-probe-run --bundle DIR [--blocks N]", bundlePath, blocks))
        return 2;

    using namespace probe::scenario;
    lilvhost::Bundle bundle (bundlePath, pluginUri);
    lilvhost::Instance instance (bundle, sampleRate, blockLength);
    if (! instance.isReady())
    {
        std::fprintf (stderr, "vesk-lv2-probe-run: %s\n", instance.error().c_str());
        return 1;
    }

    const auto parameters = bundle.getParameters();
    std::vector<PortValues> programs;
    for (const auto& preset : bundle.getPresets())
        if (auto values = presetPortValues (bundle, preset.uri); ! values.empty())
            programs.push_back (std::move (values));
    if (programs.empty() || parameters.empty())
    {
        std::fprintf (stderr, "vesk-lv2-probe-run: the bundle describes no presets or no parameters\n");
        return 1;
    }

    std::vector<std::vector<float>> in (channels, std::vector<float> (blockLength)), out = in;
    std::vector<const float*> inPointers { in[0].data(), in[1].data() };
    std::vector<float*> outPointers { out[0].data(), out[1].data() };
    long frame = 0;
    const auto runOne = [&]
    {
        fillBlock (in, frame);
        instance.runBlock (inPointers.data(), outPointers.data(), blockLength);
        frame += blockLength;
    };

    // States to restore, each saved after a program and a factor of its own, so a restore
    // also switches the factor.
    std::vector<LilvState*> states;
    const int stateFactors[] = { 4, 0, 3, 1 };
    for (size_t s = 0; s < 4; ++s)
    {
        for (const auto& [symbol, value] : programs[(s * 7 + 3) % programs.size()])
            instance.setControl (symbol, value);
        instance.setControl ("oversampling", static_cast<float> (stateFactors[s]));
        runOne();
        if (auto* state = instance.saveState())
            states.push_back (state);
    }
    if (states.empty())
    {
        std::fprintf (stderr, "vesk-lv2-probe-run: the plug-in saved no state\n");
        return 1;
    }

    Activity activity;
    std::atomic<bool> running { true };
    std::atomic<int> restores { 0 };
    std::thread restorer ([&]
                          {
                              // The plug-in's state interface only: the ports stay the audio thread's.
                              for (size_t i = 0; running; ++i)
                              {
                                  lilv_state_restore (states[i % states.size()], instance.lilvInstance(), nullptr, nullptr, 0,
                                                      instance.featureList());
                                  ++restores;
                                  std::this_thread::sleep_for (std::chrono::microseconds (700));
                              }
                          });

    for (int block = 0; block < blocks; ++block)
    {
        if (writesParametersAt (block))
            for (size_t p = 0; p < parameters.size(); ++p)
            {
                const auto& parameter = parameters[p];
                instance.setControl (parameter.id, static_cast<float> (automatedValue (static_cast<int> (p), block, parameter.id,
                                                                                        parameter.minimum, parameter.maximum)));
                ++activity.parameterWrites;
            }
        if (changesProgramAt (block))
        {
            for (const auto& [symbol, value] : programs[static_cast<size_t> (block / programEvery) % programs.size()])
                instance.setControl (symbol, value);
            ++activity.programChanges;
        }
        runOne();
        ++activity.blocks;
        // Room for the restoring thread on a machine with few cores.
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    running = false;
    restorer.join();
    activity.stateRestores = restores;
    for (auto* state : states)
        lilv_state_free (state);

    activity.print();
    std::printf ("%s", probe::marks().report().c_str());
    return 0;
}
