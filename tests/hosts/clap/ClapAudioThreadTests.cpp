// The built .clap's process() on a real audio thread of its own (not the host's main thread),
// watched call by call: no heap allocation, no free, and no mutex beyond the one callback lock
// the block holds and the framework's around its listener lists, also while the oversampling
// factor moves and the latency with it, and while the main thread loads states. What must reach the host (a restart, the new latency) comes
// through the main-thread callback the plug-in requests, which CLAP lets any thread request.

#include "clap/AudioThreadWatch.h"
#include "clap/ClapHost.h"
#include "common/BuiltArtefacts.h"
#include "common/PluginFacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using audiothreadwatch::Counts;
using audiothreadwatch::Watch;

constexpr const char* clapId = "com.veskaudio.q84d";
constexpr uint32_t blockLength = 256;
constexpr double sampleRate = 48000.0;

// At most one parameter value event per block: the events the host hands to process(), made
// before the watch starts.
struct BlockEvents
{
    clap_event_param_value value {};
    bool hasValue = false;
    clap_input_events input {};
    clap_output_events output {};

    BlockEvents()
    {
        input.ctx = this;
        input.size = [] (const clap_input_events* list) -> uint32_t { return static_cast<const BlockEvents*> (list->ctx)->hasValue ? 1 : 0; };
        input.get = [] (const clap_input_events* list, uint32_t) -> const clap_event_header*
        { return &static_cast<const BlockEvents*> (list->ctx)->value.header; };
        output.ctx = this;
        output.try_push = [] (const clap_output_events*, const clap_event_header*) { return true; };
    }

    void set (const claphost::Parameter& parameter, double plainValue)
    {
        value = {};
        value.header = { sizeof (value), 10, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        value.param_id = parameter.id;
        value.cookie = parameter.cookie;
        value.note_id = value.port_index = value.channel = value.key = -1;
        value.value = plainValue;
        hasValue = true;
    }
};

// A stereo block's buffers and the process structure that points at them.
struct Block
{
    std::vector<float> left = std::vector<float> (blockLength), right = std::vector<float> (blockLength);
    std::vector<float> outLeft = std::vector<float> (blockLength), outRight = std::vector<float> (blockLength);
    float* in[2] = { left.data(), right.data() };
    float* out[2] = { outLeft.data(), outRight.data() };
    clap_audio_buffer inputs {}, outputs {};
    clap_process process {};
    int64_t steadyTime = 0;
    double phase = 0.0;

    Block()
    {
        inputs.data32 = in;
        inputs.channel_count = 2;
        outputs.data32 = out;
        outputs.channel_count = 2;
        process.frames_count = blockLength;
        process.audio_inputs = &inputs;
        process.audio_outputs = &outputs;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
    }

    // The next stretch of a tone, then one process() call under the watch.
    Counts run (const clap_plugin* plugin, BlockEvents& events)
    {
        for (uint32_t i = 0; i < blockLength; ++i, phase += 2.0 * M_PI * 220.0 / sampleRate)
            left[i] = right[i] = 0.5f * (float) std::sin (phase);
        process.steady_time = steadyTime;
        process.in_events = &events.input;
        process.out_events = &events.output;

        Counts counts;
        {
            Watch watch;
            plugin->process (plugin, &process);
            counts = watch.counts();
        }
        steadyTime += blockLength;
        return counts;
    }
};

class ClapAudioThread : public testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<claphost::Module> (hosttest::clapPlugin()); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (module->isLoaded()) << module->error();
        instance = std::make_unique<claphost::Instance> (*module, clapId);
        ASSERT_TRUE (instance->isReady()) << instance->error();
        ASSERT_TRUE (instance->activate (sampleRate, blockLength));
        instance->idle();
        oversampling = instance->parameterNamed ("Oversampling");
        ASSERT_NE (oversampling.id, CLAP_INVALID_ID);
    }

    static std::unique_ptr<claphost::Module> module;
    std::unique_ptr<claphost::Instance> instance;
    claphost::Parameter oversampling;
};

std::unique_ptr<claphost::Module> ClapAudioThread::module;

void* volatile escaped = nullptr;

TEST (AudioThreadWatch, seesAllocationsAndLocks)
{
    Counts counts;
    {
        Watch watch;
        // Through a volatile pointer, so that the compiler cannot leave the pairs out.
        escaped = std::malloc (100);
        std::free (escaped);
        escaped = new int (3);
        delete static_cast<int*> (escaped);
        pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
        pthread_mutex_lock (&mutex);
        pthread_mutex_unlock (&mutex);
        counts = watch.counts();
    }
    EXPECT_GE (counts.allocations, 2);
    EXPECT_GE (counts.frees, 2);
    EXPECT_GE (counts.mutexLocks, 1);
}

// Factor changes sent as parameter events while the audio thread processes: three of the
// five change the latency. No process() call allocates or frees. A call without events takes
// the callback lock and nothing else. A call with a factor change also takes the framework's
// locks around the parameter's listener lists, and one that changes the latency one more, the
// framework's around the processor's listener list in setLatencySamples; the wrapper's own
// main-thread queue (a mutex and a std::function) is not used from here.
TEST_F (ClapAudioThread, factorChangesAllocateNothingAndTakeNoLockOfTheWrapper)
{
    const auto* plugin = instance->getPlugin();
    constexpr int choices[] = { 0, 4, 1, 3, 2 }; // from 4x: latency 6 to 0, 6, 4, 6, 6
    constexpr bool latencyChanges[] = { true, true, true, true, false };
    constexpr int callsPerChoice = 75, changeAt = 10;

    std::vector<Counts> perCall;
    std::thread audio ([&]
                       {
                           Block block;
                           BlockEvents none;
                           plugin->start_processing (plugin);
                           perCall.reserve (400);
                           for (int i = 0; i < 5 * callsPerChoice; ++i)
                           {
                               BlockEvents events;
                               if (i % callsPerChoice == changeAt)
                                   events.set (oversampling, choices[i / callsPerChoice]);
                               perCall.push_back (block.run (plugin, events.hasValue ? events : none));
                           }
                           plugin->stop_processing (plugin);
                       });
    audio.join();

    ASSERT_EQ (perCall.size(), (size_t) (5 * callsPerChoice));
    const long locksOfAChangeKeepingTheLatency = perCall[4 * callsPerChoice + changeAt].mutexLocks;
    for (size_t i = 0; i < perCall.size(); ++i)
    {
        const bool change = (int) i % callsPerChoice == changeAt;
        SCOPED_TRACE ("process() call " + std::to_string (i) + (change ? ", with a factor change" : ""));
        EXPECT_EQ (perCall[i].allocations, 0);
        EXPECT_EQ (perCall[i].frees, 0);
        if (! change)
        {
            EXPECT_EQ (perCall[i].mutexLocks, 1) << "the callback lock, once";
        }
        else if (latencyChanges[i / callsPerChoice])
        {
            EXPECT_EQ (perCall[i].mutexLocks, locksOfAChangeKeepingTheLatency + 1);
        }
    }

    // The host hears of the last latency change on its main thread, and learns the number
    // while it activates the plug-in again.
    const auto before = instance->calls();
    EXPECT_GT (before.callbackRequests, 0);
    instance->idle();
    const auto& after = instance->calls();
    EXPECT_EQ (after.restartRequestsOffMainThread, 0);
    EXPECT_GE (after.restartRequests, 1);
    EXPECT_GE (after.latencyChanges, 1);
    EXPECT_EQ (instance->latency(), (uint32_t) pluginfacts::latencySamples[2]);
    EXPECT_TRUE (after.misbehaviour.empty()) << after.misbehaviour.front();
}

// States with other factors loaded on the main thread while the audio thread processes: the
// process() calls still allocate nothing and take the callback lock alone.
TEST_F (ClapAudioThread, stateLoadsOnTheMainThreadLeaveProcessFreeOfAllocations)
{
    std::vector<std::vector<uint8_t>> states;
    for (const int choice : { 0, 4, 1 })
    {
        claphost::Instance source (*module, clapId);
        ASSERT_TRUE (source.isReady());
        source.queueValue (source.parameterNamed ("Oversampling"), choice);
        source.flushParameters();
        states.push_back (source.saveState());
        ASSERT_FALSE (states.back().empty());
    }

    const auto* plugin = instance->getPlugin();
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::vector<Counts> perCall;
    perCall.reserve (100000);

    std::thread audio ([&]
                       {
                           Block block;
                           BlockEvents none;
                           plugin->start_processing (plugin);
                           while (running)
                           {
                               const auto counts = block.run (plugin, none);
                               if (perCall.size() < perCall.capacity())
                                   perCall.push_back (counts);
                               ++blocks;
                           }
                           plugin->stop_processing (plugin);
                       });

    // Straight through the state extension: the host's main loop (and the restart the plug-in
    // asks for) waits until the audio thread has stopped.
    const auto* state = instance->extension<clap_plugin_state> (CLAP_EXT_STATE);
    ASSERT_NE (state, nullptr);
    for (int i = 0; i < 30; ++i)
    {
        const auto& bytes = states[(size_t) i % states.size()];
        EXPECT_TRUE (claphost::loadStateFromBytes (plugin, state, bytes));
        const auto target = blocks + 2;
        while (blocks < target)
            std::this_thread::yield();
    }
    running = false;
    audio.join();

    // A block that switches to a restored factor before the restore has told the host the
    // latency tells it itself, and takes the framework's lock around its listener list too.
    ASSERT_FALSE (perCall.empty());
    long allocations = 0, frees = 0, mostLocks = 0;
    for (const auto& counts : perCall)
    {
        allocations += counts.allocations;
        frees += counts.frees;
        mostLocks = std::max (mostLocks, counts.mutexLocks);
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_LE (mostLocks, 2) << "the callback lock and the framework's listener list at most";

    // The last state's 2x, told to the host through a restart from its main thread.
    instance->idle();
    EXPECT_EQ (instance->latency(), (uint32_t) pluginfacts::latencySamples[1]);
    EXPECT_EQ (instance->calls().restartRequestsOffMainThread, 0);
}
} // namespace
