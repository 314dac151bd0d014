// The engine's speed at 48 kHz, stereo, in blocks of 512: the whole processBlock at each
// oversampling factor, and the channel models alone, in vector lanes and sample by sample. Both
// report "realtime", seconds of audio processed per second of CPU (for the model: seconds at its
// own rate). blockTimeSpread: the worst block against the median at 4x in blocks of 64, and
// fixedWorkSpread the same figure for a loop that always does the same work.
//
//   vesk-q84d-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "BenchmarkProgramme.h"
#include "schematic/ChannelPair.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace benchmarkprogramme;

void processBlockAtFactor (benchmark::State& state)
{
    const auto factor = static_cast<int> (state.range (0));
    const auto choice = static_cast<int> (std::log2 (factor));
    const bool busy = state.range (1) != 0;
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = std::make_unique<VeskSchematicPluginAudioProcessor>();
    setControls (*processor, choice, busy);
    processor->prepareToPlay (sampleRate, blockSize);

    constexpr int programmeBlocks = 64;
    const auto programme = makeProgramme (blockSize * programmeBlocks);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, programme, ch, block * blockSize, blockSize);
        block = (block + 1) % programmeBlocks;
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
    state.SetLabel ((oversamplingChoiceNames[choice] + " stereo, " + (busy ? "busy" : "defaults")).toStdString());
}

// The two channel models alone, over exactly the samples one host block gives them at the
// busy setting: the same programme, up-sampled once beforehand by the plug-in's own filters.
void twoChannelModels (benchmark::State& state)
{
    const auto factor = static_cast<int> (state.range (0));
    const int samplesPerBlock = blockSize * factor;
    constexpr int programmeBlocks = 16;
    juce::ScopedNoDenormals noDenormals;

    juce::dsp::Oversampling<float> oversampler (numChannels, static_cast<size_t> (std::log2 (factor)),
                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    oversampler.initProcessing (blockSize);
    const auto programme = makeProgramme (blockSize * programmeBlocks);
    juce::AudioBuffer<float> upsampled (numChannels, samplesPerBlock * programmeBlocks);
    for (int block = 0; block < programmeBlocks; ++block)
    {
        const auto hostBlock = juce::dsp::AudioBlock<const float> (programme).getSubBlock ((size_t) (block * blockSize), blockSize);
        const auto up = oversampler.processSamplesUp (hostBlock);
        for (int ch = 0; ch < numChannels; ++ch)
            upsampled.copyFrom (ch, block * samplesPerBlock, up.getChannelPointer ((size_t) ch), samplesPerBlock);
    }

    schematic::ControlValues values;
    values.drive = 0.45f;
    values.lowDb = 3.0f;
    values.presenceDb = -2.0f;
    values.airDb = 4.0f;
    values.opto = 0.6f;
    values.outputDb = -9.98f;
    const auto controls = schematic::makeChannelControls (values);

    std::array<schematic::ChannelModel, 2> models;
    for (auto& model : models)
        model.prepare (sampleRate * factor);

    juce::AudioBuffer<float> buffer (numChannels, samplesPerBlock);
    int block = 0;

    // 0: the scalar reference; 4 or 8: the kernel of that many lanes.
    const auto lanes = state.range (1);
    if (lanes == 8 && ! schematic::canRun (schematic::LaneWidth::eight))
    {
        state.SkipWithError ("this processor has no AVX2");
        return;
    }
    const bool vectorLanes = lanes != 0;
    const auto width = lanes == 8 ? schematic::LaneWidth::eight : schematic::LaneWidth::four;
    for (auto _ : state)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            buffer.copyFrom (ch, 0, upsampled, ch, block * samplesPerBlock, samplesPerBlock);
            models[(size_t) ch].setThermalSpeed (0.5f);
        }
        if (vectorLanes)
        {
            schematic::RunReadings readings;
            schematic::ChannelModel* const modelPointers[2] = { &models[0], &models[1] };
            float* const samples[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
            schematic::processChannels (modelPointers, samples, numChannels, (size_t) samplesPerBlock, controls, readings, width);
            benchmark::DoNotOptimize (readings.smallestGain);
        }
        else
        {
            float largestReduction = 0.0f, largestLight = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                models[(size_t) ch].processSamples (buffer.getWritePointer (ch), (size_t) samplesPerBlock, controls, largestReduction, largestLight);
            benchmark::DoNotOptimize (largestReduction);
            benchmark::DoNotOptimize (largestLight);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        block = (block + 1) % programmeBlocks;
    }

    // Seconds of host audio whose wet path these samples are.
    state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
    state.counters["ns_per_model_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * numChannels * samplesPerBlock,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (std::to_string (factor) + "x, two models, one host block, busy, "
                    + (vectorLanes ? std::to_string (lanes) + " lanes" : "scalar reference"));
}
// This thread's processor time: a block's own cost, without the time another process held
// the core.
double threadMicroseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return 1.0e6 * static_cast<double> (now.tv_sec) + 1.0e-3 * static_cast<double> (now.tv_nsec);
}

double medianOf (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Every block of a run timed on its own (processor time), at 4x in blocks of 64 with the
// busy setting: the worst block against the median one, what a host's deadline sees. One
// oversampling change there and back in the run, so those blocks are among them.
//
// Each run starts from a fresh prepare, so block n does the same work in every run. On a
// shared virtual machine a single run's worst block is whichever one the hypervisor or an
// interrupt happened to stretch (its index changes from run to run); the fastest time of
// each block over all runs is that block's own cost, and its worst against its median is
// the plug-in's spread. Both are reported, and the switch blocks on their own.
void blockTimeSpread (benchmark::State& state)
{
    constexpr int smallBlock = 64;
    constexpr int blocksPerRun = 1500; // 2 s of audio
    constexpr int switchBlock = blocksPerRun / 2;
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = std::make_unique<VeskSchematicPluginAudioProcessor>();
    setControls (*processor, 2, true);

    const auto programme = makeProgramme (smallBlock * blocksPerRun);
    juce::AudioBuffer<float> buffer (numChannels, smallBlock);
    juce::MidiBuffer midi;
    std::vector<double> times (blocksPerRun);
    std::vector<double> fastest (blocksPerRun, std::numeric_limits<double>::infinity());
    double worstSingleRunRatio = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        processor->prepareToPlay (sampleRate, smallBlock);
        state.ResumeTiming();

        for (int block = 0; block < blocksPerRun; ++block)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, 0, programme, ch, block * smallBlock, smallBlock);
            if (block == switchBlock)
                setParameterFromPlainValue (processor->apvts, parameterIds::oversampling, 1.0f);
            if (block == switchBlock + 1)
                setParameterFromPlainValue (processor->apvts, parameterIds::oversampling, 2.0f);
            const auto start = threadMicroseconds();
            processor->processBlock (buffer, midi);
            const auto time = threadMicroseconds() - start;
            times[(size_t) block] = time;
            fastest[(size_t) block] = std::min (fastest[(size_t) block], time);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        const auto runWorst = *std::max_element (times.begin(), times.end());
        worstSingleRunRatio = std::max (worstSingleRunRatio, runWorst / medianOf (times));
    }

    const auto median = medianOf (fastest);
    state.counters["median_us"] = median;
    state.counters["worst_us"] = *std::max_element (fastest.begin(), fastest.end());
    state.counters["worst_over_median"] = state.counters["worst_us"] / median;
    state.counters["switch_over_median"] = std::max (fastest[switchBlock], fastest[switchBlock + 1]) / median;
    state.counters["one_run_worst_over_median"] = worstSingleRunRatio;
    state.SetLabel ("4x stereo, busy, blocks of 64, one switch to 2x and back");
}

// The machine's own spread, for comparison with the one above: a fixed piece of arithmetic
// of about one block's length, timed the same way 1500 times in a run.
void fixedWorkSpread (benchmark::State& state)
{
    constexpr int timesPerRun = 1500;
    std::vector<double> times (timesPerRun);
    double worstRatio = 0.0;

    for (auto _ : state)
    {
        for (auto& time : times)
        {
            const auto start = threadMicroseconds();
            volatile float seed = 0.5f;
            float x = seed;
            for (int i = 0; i < 8000; ++i)
                x = x * 0.999f + 0.0005f;
            benchmark::DoNotOptimize (x);
            time = threadMicroseconds() - start;
        }
        worstRatio = std::max (worstRatio, *std::max_element (times.begin(), times.end()) / medianOf (times));
    }
    state.counters["one_run_worst_over_median"] = worstRatio;
    state.SetLabel ("a fixed loop of about one block's time");
}
} // namespace

BENCHMARK (processBlockAtFactor)
    ->Name ("processBlock")
    ->ArgNames ({ "factor", "busy" })
    ->ArgsProduct ({ { 1, 2, 4, 8, 16 }, { 1, 0 } })
    ->Unit (benchmark::kMicrosecond);
// The vector path and the per-sample scalar reference side by side, so that their ratio
// holds on a noisy machine.
BENCHMARK (twoChannelModels)
    ->Name ("channelModels")
    ->ArgNames ({ "factor", "lanes" })
    ->ArgsProduct ({ { 1, 4, 16 }, { 8, 4, 0 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (blockTimeSpread)->Name ("blockTimeSpread")->Unit (benchmark::kMillisecond);
BENCHMARK (fixedWorkSpread)->Name ("fixedWorkSpread")->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
