// vesk-clap-probe-run: the probe scenario (ProbeScenario.h) through the .clap in our CLAP
// host. An audio thread of its own processes the blocks, each parameter written as a value
// event at the block's start; the main thread meanwhile loads saved states through
// clap.state and factory programs through clap.preset-load, as a host's main thread does
// while audio runs. Every 25 blocks the audio thread stops processing so the main thread can
// serve the plug-in's callback and restart requests. Preload the call probe to count what each
// process() call does.
//
//   vesk-clap-probe-run --plugin FILE.clap [--blocks N]

#include "clap/ClapHost.h"
#include "common/PluginFacts.h"
#include "probe/ProbeMarks.h"
#include "probe/ProbeScenario.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int pauseEvery = 25;

// The id is what automatedValue receives and what marks the "oversampling" parameter when the
// states are built.
struct Automated
{
    claphost::Parameter parameter;
    std::string id; // the parameter's ID in the product's own terms
};

// One block's input events, in a fixed array, and an output list that takes everything.
struct BlockEvents
{
    // Holds at most 16 events per block; once full, add returns without adding.
    std::array<clap_event_param_value, 16> values {};
    uint32_t count = 0;

    // ctx holds this, so the lambdas read count and values from this very object, and a copy of a
    // BlockEvents would still read the original's events.
    const clap_input_events input { this,
                                    [] (const clap_input_events* list) { return static_cast<const BlockEvents*> (list->ctx)->count; },
                                    [] (const clap_input_events* list, uint32_t index) -> const clap_event_header*
                                    {
                                        const auto* self = static_cast<const BlockEvents*> (list->ctx);
                                        // An index past count yields nullptr rather than a stale
                                        // slot.
                                        return index < self->count ? &self->values[index].header : nullptr;
                                    } };
    // Every output event the plug-in pushes is accepted and dropped.
    const clap_output_events output { this, [] (const clap_output_events*, const clap_event_header*) { return true; } };

    void add (const claphost::Parameter& parameter, double value)
    {
        if (count == values.size())
            return;
        auto& event = values[count++];
        // Zeroing first clears any fields of the previous block's event; the header then gives
        // time 0, so each value applies from the block's first frame.
        event = {};
        event.header = { sizeof (clap_event_param_value), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = parameter.id;
        event.cookie = parameter.cookie;
        // -1 in these fields is CLAP's wildcard, so the value is not tied to one note, port,
        // channel or key.
        event.note_id = event.port_index = event.channel = event.key = -1;
        event.value = value;
    }
};

} // namespace

int main (int argc, char** argv)
{
    std::string pluginPath;
    int blocks = 0;
    // A bad command line exits with 2, any failure with the plug-in with 1.
    if (! probe::scenario::readCommandLine (argc, argv, "--plugin", "vesk-clap-probe-run --plugin FILE.clap [--blocks N]", pluginPath, blocks))
        return 2;

    using namespace probe::scenario;
    claphost::Module module (pluginPath);
    claphost::Instance instance (module);
    if (! instance.isReady() || ! instance.activate (sampleRate, blockLength))
    {
        std::fprintf (stderr, "vesk-clap-probe-run: %s\n", instance.isReady() ? "activate failed" : instance.error().c_str());
        return 1;
    }
    const auto* plugin = instance.getPlugin();
    const auto* stateExtension = instance.extension<clap_plugin_state> (CLAP_EXT_STATE);
    const auto* presetLoad = instance.extension<clap_plugin_preset_load> (CLAP_EXT_PRESET_LOAD);

    std::vector<Automated> automated;
    // Parameters are matched by name, in the host's order, so automated's indices follow
    // instance.parameters(); a name matched twice changes the count checked below.
    for (const auto& parameter : instance.parameters())
        for (const auto& fact : pluginfacts::parameters)
            if (parameter.name == fact.name)
                automated.push_back ({ parameter, fact.id });

    std::vector<claphost::DiscoveredPreset> presets, inside;
    std::vector<claphost::DeclaredLocation> locations;
    std::string error;
    module.discoverPresets (presets, locations, error);
    // Only programs stored inside the plug-in are kept for loading.
    for (const auto& preset : presets)
        if (preset.locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
            inside.push_back (preset);

    // Every listed parameter, both extensions and at least one inner program are needed, or the
    // run stops with the counts and any discovery error.
    if (automated.size() != pluginfacts::parameters.size() || stateExtension == nullptr || presetLoad == nullptr || inside.empty())
    {
        std::fprintf (stderr, "vesk-clap-probe-run: found %zu of the parameters, state %s, preset-load %s, %zu programs (%s)\n",
                      automated.size(), stateExtension != nullptr ? "yes" : "no", presetLoad != nullptr ? "yes" : "no",
                      inside.size(), error.c_str());
        return 1;
    }

    const auto loadProgram = [&] (size_t index)
    {
        // The index wraps, so with 5 programs an index of 10 loads program 0.
        const auto& preset = inside[index % inside.size()];
        // Inside-the-plug-in locations carry no location string, so nullptr is passed with only
        // the load key.
        return presetLoad->from_location (plugin, preset.locationKind, nullptr, preset.loadKey.c_str());
    };

    // out starts as a copy of in, giving it the same channels and block length.
    std::vector<std::vector<float>> in (channels, std::vector<float> (blockLength)), out = in;
    // One pointer per channel for the two channels the buffers are built with.
    std::array<float*, 2> inPointers { in[0].data(), in[1].data() }, outPointers { out[0].data(), out[1].data() };
    long frame = 0;

    // States to restore, each saved after a program and a factor of its own, so a restore
    // also switches the factor. Made here, with the main thread as the audio thread.
    std::vector<std::vector<uint8_t>> states;
    const int stateFactors[] = { 4, 0, 3, 1 };
    for (size_t s = 0; s < 4; ++s)
    {
        // Programs 3, 10, 17 and 24, each taken modulo the number of inner programs.
        loadProgram (s * 7 + 3);
        // Serves whatever the program load asked of the host before the factor is queued and the
        // block runs.
        instance.idle();
        for (const auto& a : automated)
            if (a.id == std::string ("oversampling"))
                instance.queueValue (a.parameter, stateFactors[s]);
        fillBlock (in, frame);
        instance.runBlock (inPointers.data(), outPointers.data(), channels, blockLength);
        frame += blockLength;
        instance.idle();
        // A state that saves as no bytes is skipped, so states may hold fewer than four.
        if (auto bytes = instance.saveState(); ! bytes.empty())
            states.push_back (std::move (bytes));
    }
    if (states.empty())
    {
        std::fprintf (stderr, "vesk-clap-probe-run: the plug-in saved no state\n");
        return 1;
    }
    // Stops processing too; from here the audio thread below starts and stops it.
    instance.deactivate();
    // Reactivated so the audio thread begins from a fresh, not yet processing instance.
    if (! instance.activate (sampleRate, blockLength))
    {
        std::fprintf (stderr, "vesk-clap-probe-run: activate failed\n");
        return 1;
    }

    Activity activity;
    // audioDone ends the main loop; pauseRequested is the handshake, set by the audio thread and
    // cleared by the main thread.
    std::atomic<bool> audioDone { false }, pauseRequested { false };
    const auto& marks = probe::marks();

    std::thread audio ([&]
                       {
                           BlockEvents events;
                           clap_audio_buffer inputs {}, outputs {};
                           inputs.data32 = inPointers.data();
                           inputs.channel_count = channels;
                           outputs.data32 = outPointers.data();
                           outputs.channel_count = channels;
                           clap_process process {};
                           process.frames_count = blockLength;
                           process.audio_inputs = &inputs;
                           process.audio_outputs = &outputs;
                           process.audio_inputs_count = 1;
                           process.audio_outputs_count = 1;
                           process.in_events = &events.input;
                           process.out_events = &events.output;

                           bool processing = false;
                           for (int block = 0; block < blocks; ++block)
                           {
                               // Processing is stopped before the request, so the main thread's
                               // idle() runs while the plug-in is not processing.
                               if (block > 0 && block % pauseEvery == 0)
                               {
                                   if (processing)
                                       plugin->stop_processing (plugin);
                                   processing = false;
                                   pauseRequested = true;
                                   while (pauseRequested)
                                       std::this_thread::sleep_for (std::chrono::microseconds (200));
                               }
                               // Starts processing on the first block and again after each pause.
                               if (! processing)
                                   processing = plugin->start_processing (plugin);

                               // The list is emptied every block, so a block without writes sends
                               // no events.
                               events.count = 0;
                               if (writesParametersAt (block))
                                   for (size_t p = 0; p < automated.size(); ++p)
                                   {
                                       const auto& a = automated[p].parameter;
                                       events.add (a, automatedValue (static_cast<int> (p), block, automated[p].id, a.minimum, a.maximum));
                                       ++activity.parameterWrites;
                                   }

                               fillBlock (in, frame);
                               // steady_time counts on from the frames already run while building
                               // the states.
                               process.steady_time = frame;
                               // Only the plug-in's process call is inside the region, so the
                               // probe counts nothing of the host's own block setup.
                               marks.enter (probe::pluginCall);
                               plugin->process (plugin, &process);
                               marks.leave (probe::pluginCall);
                               frame += blockLength;
                               ++activity.blocks;
                               // The pause paces the blocks so the main thread's loads and
                               // restores overlap them.
                               std::this_thread::sleep_for (std::chrono::microseconds (300));
                           }
                           if (processing)
                               plugin->stop_processing (plugin);
                           // Set only after the final stop, so the main loop ends with processing
                           // already stopped.
                           audioDone = true;
                       });

    // The host's main thread: states and programs while the audio runs, the plug-in's
    // requests while it pauses.
    for (size_t i = 0; ! audioDone; ++i)
    {
        // While the audio thread waits, the main thread only serves the plug-in and then releases
        // it, with no load in between.
        if (pauseRequested)
        {
            instance.idle();
            pauseRequested = false;
            continue;
        }
        // Three of every four turns restore a state and the fourth loads a program: turns 0–2
        // restore states 0–2, turn 3 loads program 0, turn 7 program 1.
        if (i % 4 == 3)
        {
            loadProgram (i / 4);
            ++activity.programChanges;
        }
        else
        {
            // States are taken in turn, wrapping by their count.
            claphost::loadStateFromBytes (plugin, stateExtension, states[i % states.size()]);
            ++activity.stateRestores;
        }
        // The pause lasts until the main thread has served the plug-in through idle() and cleared
        // the request; pausing before block 0 would leave nothing to serve. With 60 blocks, pauses
        // fall before blocks 25 and 50.
        std::this_thread::sleep_for (std::chrono::microseconds (700));
    }
    audio.join();
    // Serves any request the plug-in made during the last blocks.
    instance.idle();

    activity.print();
    // Empty when the probe is not preloaded, so only the activity counts appear.
    std::printf ("%s", marks.report().c_str());
    return 0;
}
