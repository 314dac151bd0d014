// Counts every heap allocation made on the thread under watch, through the C++ allocation
// functions and through malloc itself (the framework's buffers use malloc), to prove that
// the audio path allocates nothing, not even when the oversampling factor changes.

#include "EngineTestSupport.h"
#include "formats/vst3/Vst3Adapter.h"

#if VESK_TESTS_LV2_ENTRY
    #include "formats/lv2/Lv2Ports.h"

    #include <lv2/core/lv2.h>
    #include <lv2/urid/urid.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <new>

namespace
{
std::atomic<long> watchedAllocations { 0 };
thread_local bool watchingThisThread = false;

void noteAllocation()
{
    if (watchingThisThread)
        watchedAllocations.fetch_add (1, std::memory_order_relaxed);
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    if (auto* memory = std::aligned_alloc (align, (size + align - 1) / align * align))
        return memory;
    throw std::bad_alloc();
}

// Counts the allocations made on this thread while it lives.
class AllocationWatch
{
public:
    AllocationWatch()
    {
        watchedAllocations = 0;
        watchingThisThread = true;
    }
    ~AllocationWatch() { watchingThisThread = false; }
    long count() const { return watchedAllocations.load(); }
};
} // namespace

// The sanitizers bring their own malloc, which must see every allocation; with them the
// C++ allocation functions alone are counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define VESK_COUNTS_MALLOC 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define VESK_COUNTS_MALLOC 0
    #endif
#endif
#if ! defined(VESK_COUNTS_MALLOC) && defined(__GLIBC__)
    #define VESK_COUNTS_MALLOC 1
#elif ! defined(VESK_COUNTS_MALLOC)
    #define VESK_COUNTS_MALLOC 0
#endif

#if VESK_COUNTS_MALLOC
// glibc's own entry points, for the malloc family below.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

extern "C" void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* memory, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (memory, size);
}
#endif

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }

using namespace enginetest;

TEST (EngineAllocation, theWatchSeesAllocations)
{
    AllocationWatch watch;
    auto* vector = new std::vector<float> (1000); // two C++ allocations
    const auto afterNew = watch.count();
    juce::HeapBlock<float> block (1000);          // one malloc
    delete vector;
    EXPECT_GE (afterNew, 2);
    if (VESK_COUNTS_MALLOC)
    {
        EXPECT_GT (watch.count(), afterNew);
    }
}

TEST (EngineAllocation, processBlockAllocatesNothingAcrossFactorSwitches)
{
    for (const int numChannels : { 1, 2 })
    {
        auto processor = makePrepared (2, numChannels, 512);
        juce::AudioBuffer<float> buffer (numChannels, 512);
        juce::MidiBuffer midi;
        const auto input = noise (512, 0.8f, 17);

        const auto processOneBlock = [&] (int length)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, 0, input.data(), length);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), numChannels, length);
            AllocationWatch watch;
            processor->processBlock (view, midi);
            return watch.count();
        };

        // Parameters move between blocks, as a host or the editor moves them.
        const auto setAndProcess = [&] (const char* id, float value, int length = 512)
        {
            setPlain (*processor, id, value);
            return processOneBlock (length);
        };

        EXPECT_EQ (processOneBlock (512), 0);
        for (const int choice : { 4, 0, 3, 1, 2, 4 })
        {
            EXPECT_EQ (setAndProcess (parameterIds::oversampling, static_cast<float> (choice)), 0) << "switch to " << choice;
            EXPECT_EQ (processOneBlock (100), 0);
        }
        EXPECT_EQ (setAndProcess (parameterIds::mix, 0.3f), 0);
        EXPECT_EQ (setAndProcess (parameterIds::drive, 1.0f), 0);
        EXPECT_EQ (setAndProcess (parameterIds::power, 0.0f), 0);
        EXPECT_EQ (setAndProcess (parameterIds::power, 1.0f), 0);
        EXPECT_EQ (processOneBlock (0), 0);
    }
}

// The offline flag as VST3 and LV2 set it, on the audio thread right before the block: the
// switch to the render factor and back allocates nothing, nor does the block after it, with
// Match level taking the correction ready for each factor too.
TEST (EngineAllocation, theRenderFactorSwitchAllocatesNothing)
{
    for (const auto& [playback, matching] : std::initializer_list<std::pair<int, bool>> { { 0, false }, { 2, false }, { 0, true }, { 2, true } })
    {
        auto processor = makePrepared (playback, 2, 512);
        processor->setRenderOversampling (RenderOversampling::x16);
        processor->setMatchLevel (matching);
        processor->prepareToPlay (sampleRate, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const auto input = noise (512, 0.8f, 23);

        const auto switchAndProcess = [&] (bool offline)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data(), 512);
            AllocationWatch watch;
            processor->setNonRealtime (offline);
            processor->processBlock (buffer, midi);
            return watch.count();
        };

        EXPECT_EQ (switchAndProcess (false), 0);
        for (const bool offline : { true, true, false, true, false })
            EXPECT_EQ (switchAndProcess (offline), 0) << (offline ? "offline" : "real time") << " from " << playback
                                                      << (matching ? ", matching" : "");
    }
}

// Match level on while the settings move: the block ramps to each correction the worker
// publishes, allocating nothing, whichever correction it finds.
TEST (EngineAllocation, matchLevelAllocatesNothingWhileTheSettingsChange)
{
    auto processor = makePrepared (2, 2, 512);
    processor->setMatchLevel (true);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto input = noise (512, 0.8f, 29);

    for (int i = 0; i < 40; ++i)
    {
        setParameterFromPlainValue (processor->apvts, parameterIds::drive, (float) (i % 7) / 6.0f);
        setParameterFromPlainValue (processor->apvts, parameterIds::mix, (float) (i % 3) * 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data(), 512);
        long count = 0;
        {
            AllocationWatch watch;
            processor->processBlock (buffer, midi);
            count = watch.count();
        }
        EXPECT_EQ (count, 0) << "block " << i;
        // Time for the worker to publish now and then.
        std::this_thread::sleep_for (std::chrono::milliseconds (i % 5 == 0 ? 60 : 2));
    }
}

// A value that is not a number, as VST3 automation applies it on the audio thread right before
// the block, and one found in the tree's plain value: putting the last good value back and
// reading past the bad one allocate nothing.
TEST (EngineAllocation, badParameterValuesAllocateNothing)
{
    auto processor = makePrepared (2, 2, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto input = noise (512, 0.8f, 23);

    const auto processWatched = [&] (const std::function<void()>& change)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data(), 512);
        AllocationWatch watch;
        change();
        processor->processBlock (buffer, midi);
        return watch.count();
    };

    for (const auto& id : presetParameterIds)
    {
        auto* parameter = processor->apvts.getParameter (id);
        auto* raw = processor->apvts.getRawParameterValue (id);

        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() })
        {
            EXPECT_EQ (processWatched ([&] { parameter->setValueNotifyingHost (bad); }), 0) << id << " sent as " << bad;

            const float good = raw->load();
            EXPECT_EQ (processWatched ([&] { raw->store (bad); }), 0) << id << " stored as " << bad;
            raw->store (good);
        }
    }
}

// The VST3 adapter's reports at the start of a block, after a program with an edit and after a
// value that is not a number, allocate nothing.
TEST (EngineAllocation, theVst3AdapterReportsAllocateNothing)
{
    auto processor = makePrepared (2, 2, 512);
    veskVst3::attach (*processor);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor->setCurrentProgram (7);
    processor->apvts.getParameter ("drive")->setValueNotifyingHost (0.5f);

    AllocationWatch watch;
    processor->processBlock (buffer, midi);
    processor->apvts.getParameter ("mix")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    processor->processBlock (buffer, midi);
    EXPECT_EQ (watch.count(), 0);
}

#if VESK_TESTS_LV2_ENTRY
// The LV2 entry as a host drives it: every parameter port moved between blocks (the factor
// through all five choices), the host's bypass and offline flag switched, blocks longer than
// the host's stated maximum cut into pieces. Its run allocates nothing.
TEST (EngineAllocation, theLv2EntryAllocatesNothingWhileAHostMovesEveryPort)
{
    struct UridMap
    {
        std::map<std::string, LV2_URID> ids;
        static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
        {
            auto& ids = static_cast<UridMap*> (handle)->ids;
            return ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1)).first->second;
        }
    } urids;
    LV2_URID_Map map { &urids, &UridMap::map };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature* const features[] = { &mapFeature, nullptr };

    const auto* descriptor = lv2_descriptor (0);
    ASSERT_NE (descriptor, nullptr);
    auto* handle = descriptor->instantiate (descriptor, 48000.0, "", features);
    ASSERT_NE (handle, nullptr);

    constexpr uint32_t longBlock = 6000; // beyond the 4096 assumed without the host's options
    std::vector<std::vector<float>> inputs (2, noise ((int) longBlock, 0.8f, 31)), outputs (2, std::vector<float> (longBlock));
    std::array<float, numParameters> parameters {};
    for (const auto& row : parameterTable)
        parameters[positionOf (row.index)] = lv2ports::portValueFromPlain (row.index, row.defaultValue);
    float enabled = 1.0f, freeWheeling = 0.0f, latency = -1.0f;
    std::array<float, lv2ports::meters.size()> meters {};

    for (uint32_t channel = 0; channel < 2; ++channel)
    {
        descriptor->connect_port (handle, lv2ports::firstAudioInput + channel, inputs[channel].data());
        descriptor->connect_port (handle, lv2ports::firstAudioOutput + channel, outputs[channel].data());
    }
    for (const auto& row : parameterTable)
        descriptor->connect_port (handle, lv2ports::parameterPort (row.index), &parameters[positionOf (row.index)]);
    descriptor->connect_port (handle, lv2ports::enabled, &enabled);
    descriptor->connect_port (handle, lv2ports::freeWheeling, &freeWheeling);
    descriptor->connect_port (handle, lv2ports::latency, &latency);
    for (const auto& meter : lv2ports::meters)
        descriptor->connect_port (handle, lv2ports::meterPort (meter.meter), &meters[(size_t) meter.meter]);

    descriptor->activate (handle);
    descriptor->run (handle, 256);
    EXPECT_EQ (latency, 6.0f);

    const auto runWatched = [&] (uint32_t frames)
    {
        AllocationWatch watch;
        descriptor->run (handle, frames);
        return watch.count();
    };

    for (const int choice : { 4, 0, 3, 1, 2 })
    {
        parameters[positionOf (ParameterIndex::oversampling)] = static_cast<float> (choice);
        EXPECT_EQ (runWatched (256), 0) << "switch to choice " << choice;
        EXPECT_EQ (latency, (float) (choice == 0 ? 0 : choice == 1 ? 4 : 6));
    }
    for (const auto& row : parameterTable)
    {
        if (row.index == ParameterIndex::oversampling)
            continue;
        parameters[positionOf (row.index)] = lv2ports::portValueFromPlain (row.index, row.minimum + 0.3f * (row.maximum - row.minimum));
        EXPECT_EQ (runWatched (300), 0) << row.id;
    }
    parameters[positionOf (ParameterIndex::drive)] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (runWatched (64), 0) << "a port holding NaN";
    enabled = 0.0f;
    EXPECT_EQ (runWatched (256), 0) << "the host's bypass";
    enabled = 1.0f;
    freeWheeling = 1.0f;
    EXPECT_EQ (runWatched (longBlock), 0) << "an offline block longer than the prepared one";
    freeWheeling = 0.0f;
    EXPECT_EQ (runWatched (256), 0);

    descriptor->deactivate (handle);
    descriptor->cleanup (handle);
}
#endif
