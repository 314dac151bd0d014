// The whole block path against a reference built from the framework's classes and the
// circuit models run sample by sample: juce::dsp::Oversampling with half-band polyphase
// IIR stages at maximum quality and integer latency, juce::dsp::DryWetMixer with its
// linear rule, and peaks taken sample by sample. Through random settings, factor changes,
// power changes and block sizes from 1 to beyond the prepared size, the output and all
// six meters must keep the same bits.

#include "EngineTestSupport.h"
#include "engine/InputBounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace enginetest;

namespace
{
// Runs the processor's block path again from framework parts and the circuit models, and keeps its
// own six meters. The current factor, the mixer's delay line and the model memories all carry over
// from call to call. So one instance must see exactly the blocks the processor sees, in the same
// order.
class ReferenceEngine
{
public:
    ReferenceEngine (double rate, int maximumBlock, int channels)
        : sampleRate (rate), blockSize (maximumBlock), numChannels (channels)
    {
        using Oversampling = juce::dsp::Oversampling<float>;
        // Builds one oversampler per choice 0 to 4, where choice k runs at 2^k times the rate. A
        // later factor change then only resets the oversampler and never builds one.
        for (int choice = 0; choice < 5; ++choice)
        {
            // Choice 0 gets a single dummy stage, so the up and down calls keep the same interface
            // at the base rate.
            if (choice == 0)
            {
                oversamplers[0] = std::make_unique<Oversampling> ((size_t) numChannels);
                oversamplers[0]->clearOversamplingStages();
                oversamplers[0]->addDummyOversamplingStage();
                oversamplers[0]->setUsingIntegerLatency (true);
            }
            else
            {
                // Choices 1 to 4 use the choice as the stage count. The two true flags ask for
                // maximum quality and integer latency, so the latency rounds to the whole-sample
                // wet delay set on the mixer.
                oversamplers[(size_t) choice] = std::make_unique<Oversampling> ((size_t) numChannels, (size_t) choice,
                                                                                Oversampling::filterHalfBandPolyphaseIIR, true, true);
            }
            // Each oversampler is sized for blockSize input samples. process() never hands it
            // more, because it cuts longer buffers into pieces.
            oversamplers[(size_t) choice]->initProcessing ((size_t) blockSize);
        }
        // The linear rule, with the 2048 given to the mixer's constructor as its largest wet
        // latency, must match the processor's blend for the bits to agree.
        mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
        mixer.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels });
    }

    // The processor's own parameter values, read as it reads them.
    void process (juce::AudioBuffer<float>& buffer, const VeskSchematicPluginAudioProcessor& p)
    {
        juce::ScopedNoDenormals noDenormals;
        const int n = buffer.getNumSamples();
        // Peaks are read from the buffer before boundSamples rewrites it. A mono buffer reuses the
        // left peak for the right meter.
        const float inPeak0 = inputBounds::boundedPeak (buffer.getReadPointer (0), n);
        const float inPeak1 = numChannels > 1 ? inputBounds::boundedPeak (buffer.getReadPointer (1), n) : inPeak0;

        // Below 0.5 counts as off and the buffer is left untouched. Output meters follow the input
        // peaks. Reduction and lamp get a zero share, so they only decay, by 0.6 and 0.55 per
        // block.
        if (p.powerParam->load() < 0.5f)
        {
            updateMeters (inPeak0, inPeak1, inPeak0, inPeak1, 0.0f, 0.0f, 0.0f, 0.0f);
            return;
        }

        // Rounded to nearest, then clamped: 2.6 gives 3 (8x), and 7 gives 4.
        const int choice = juce::jlimit (0, 4, (int) std::nearbyint (p.oversamplingParam->load()));
        // Taken on every change and on the first powered block, since current starts at -1. Each
        // model is prepared at the oversampled rate: 48000 Hz at choice 2 gives 192000 Hz.
        if (choice != current)
        {
            current = choice;
            oversamplers[(size_t) choice]->reset();
            mixer.reset();
            atRest = true;
            mixer.setWetLatency ((float) juce::roundToInt (oversamplers[(size_t) choice]->getLatencyInSamples()));
            for (auto& model : models)
                model.prepare (sampleRate * (double) (1 << choice));
        }
        auto& oversampler = *oversamplers[(size_t) choice];
        mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, p.mixParam->load()));
        // std::exchange clears the flag, so this extra reset happens only on the first block after
        // a change. Coming after the new proportion is set, it lets the mix start from that
        // proportion.
        if (std::exchange (atRest, false))
            mixer.reset();

        schematic::ControlValues values;
        values.inputDb = p.inputParam->load();
        values.drive = p.driveParam->load();
        values.lowDb = p.lowParam->load();
        values.presenceDb = p.presenceParam->load();
        values.airDb = p.airParam->load();
        values.opto = p.optoParam->load();
        values.outputDb = p.outputParam->load();
        // One set of controls is built per buffer and shared by both channel models and every
        // piece.
        const auto controls = schematic::makeChannelControls (values);
        for (auto& model : models)
            model.setThermalSpeed (juce::jlimit (0.0f, 1.0f, p.speedParam->load()));

        auto whole = juce::dsp::AudioBlock<float> (buffer);
        // Both the dry copy and the wet path see only the bounded samples.
        inputBounds::boundSamples (whole);
        float largestReduction = 0.0f, largestLight = 0.0f;
        // A 300-sample buffer at blockSize 128 runs as pieces of 128, 128 and 44. Each piece runs
        // dry push, up, models, down, then wet mix, so the mixer always pairs a piece's dry
        // samples with its own wet ones.
        for (int start = 0; start < n; start += blockSize)
        {
            auto block = whole.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, n - start));
            mixer.pushDrySamples (block);
            auto up = oversampler.processSamplesUp (block);
            // Only the first two channels pass through a model. The up-sampled block holds piece
            // length times the factor, such as 44 × 8 = 352.
            for (size_t ch = 0; ch < (size_t) juce::jmin (numChannels, 2); ++ch)
                models[ch].processSamples (up.getChannelPointer (ch), up.getNumSamples(), controls, largestReduction, largestLight);
            oversampler.processSamplesDown (block);
            mixer.mixWetSamples (block);
        }

        const float outPeak0 = inputBounds::boundedPeak (buffer.getReadPointer (0), n);
        const float outPeak1 = numChannels > 1 ? inputBounds::boundedPeak (buffer.getReadPointer (1), n) : outPeak0;
        // The reduction and light values gathered over every piece and channel enter once per
        // buffer, with shares 0.4 and 0.45.
        updateMeters (inPeak0, inPeak1, outPeak0, outPeak1, 0.4f, largestReduction, 0.45f, largestLight);
    }

    // inputLevelLeft, inputLevelRight, outputLevelLeft, outputLevelRight, gainReductionDb, lampLevel
    float meters[6] {};

private:
    // Smoothing is per call, not per sample. A level meter at 0 fed a steady peak of 1 reads 0.24,
    // then 0.76 × 0.24 + 0.24 = 0.4224.
    void updateMeters (float in0, float in1, float out0, float out1, float reductionShare, float reduction, float lightShare, float light)
    {
        meters[0] = 0.76f * meters[0] + 0.24f * in0;
        meters[1] = 0.76f * meters[1] + 0.24f * in1;
        meters[2] = 0.76f * meters[2] + 0.24f * out0;
        meters[3] = 0.76f * meters[3] + 0.24f * out1;
        // A steady input settles at share / (1 − keep): 0.4 / 0.4 = 1 here and 0.45 / 0.45 = 1 for
        // the lamp. So both meters settle at the raw value.
        meters[4] = 0.6f * meters[4] + reductionShare * reduction;
        meters[5] = 0.55f * meters[5] + lightShare * light;
    }

    double sampleRate;
    int blockSize, numChannels;
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, 5> oversamplers;
    juce::dsp::DryWetMixer<float> mixer { 2048 };
    std::array<schematic::ChannelModel, 2> models;
    // -1 matches no choice, so the first powered block always takes the setup branch.
    int current = -1;
    bool atRest = true;
};

// Compares the stored bits rather than using ==, so -0.0 and 0.0 differ and identical NaNs match.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

struct Layout
{
    int numChannels;
    int firstChoice;
};
} // namespace

class FrameworkReference : public testing::TestWithParam<Layout>
{
};

TEST_P (FrameworkReference, sameOutputAndMetersThroughChangingSettingsAndBlockSizes)
{
    // The processor starts prepared at firstChoice. The reference learns the factor only from the
    // processor's parameter.
    const auto [numChannels, firstChoice] = GetParam();
    constexpr int preparedBlock = 128;
    auto processor = makePrepared (firstChoice, numChannels, preparedBlock);
    ReferenceEngine reference (sampleRate, preparedBlock, numChannels);

    // The seed depends on the layout, so each instance is repeatable and differs from the others:
    // {2, 2} gives 16.
    std::minstd_rand random (static_cast<unsigned> (numChannels * 7 + firstChoice));
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Maps a uniform draw in 0..1 onto the plain range, so a range of −6 to 6 with a draw of 0.25
    // gives −3.
    const auto setting = [&] (const char* id, float low, float high) { setPlain (*processor, id, low + (high - low) * unit (random)); };

    juce::AudioBuffer<float> buffer, expected;
    juce::MidiBuffer midi;
    const std::atomic<float>* processorMeters[6] = { &processor->inputLevelLeft, &processor->inputLevelRight, &processor->outputLevelLeft,
                                                     &processor->outputLevelRight, &processor->gainReductionDb, &processor->lampLevel };

    // New settings come on blocks 0, 10, 20 and so on. Factor changes come on blocks 25, 65, 105
    // and 145. Power goes off only on blocks 45, 95 and 145, and back on the block after.
    for (int block = 0; block < 160; ++block)
    {
        // Every so often new settings at a block boundary; now and then a factor or power change.
        if (block % 10 == 0)
        {
            setting (parameterIds::input, -6.0f, 12.0f);
            setting (parameterIds::drive, 0.0f, 1.0f);
            setting (parameterIds::low, -6.0f, 6.0f);
            setting (parameterIds::air, -6.0f, 6.0f);
            setting (parameterIds::opto, 0.0f, 1.0f);
            setting (parameterIds::speed, 0.0f, 1.0f);
            setting (parameterIds::mix, 0.0f, 1.0f);
        }
        if (block % 40 == 25)
            setPlain (*processor, parameterIds::oversampling, (float) (random() % 5));
        setPlain (*processor, parameterIds::power, block % 50 == 45 ? 0.0f : 1.0f);

        const int lengths[] = { 1, preparedBlock, 300, 17, 64 };
        // Every third block takes the next listed length: block 0 gets 1, block 3 gets 128 and
        // block 6 gets 300, past the prepared 128. The other blocks get a random 1 to 256.
        const int n = block % 3 == 0 ? lengths[(size_t) (block / 3) % 5] : 1 + (int) (random() % (2 * preparedBlock));
        buffer.setSize (numChannels, n, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, (block % 20 == 19 ? 3.0f : 0.7f) * (2.0f * unit (random) - 1.0f));
        // Copied before processing, so both engines start from identical samples.
        expected.makeCopyOf (buffer);

        processor->processBlock (buffer, midi);
        // Runs after processBlock and reads the parameters the processor has just used, which were
        // set before either call.
        reference.process (expected, *processor);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (buffer.getSample (ch, i), expected.getSample (ch, i)))
                    << "block " << block << " of " << n << ", channel " << ch << ", sample " << i << ": "
                    << buffer.getSample (ch, i) << " vs " << expected.getSample (ch, i);
        // Meters are compared after every block, because a smoothing difference would otherwise
        // only show later.
        for (size_t m = 0; m < 6; ++m)
            ASSERT_TRUE (sameBits (processorMeters[m]->load(), reference.meters[m])) << "block " << block << ", meter " << m;
    }
}

namespace
{
std::string layoutName (const testing::TestParamInfo<Layout>& layout)
{
    // {2, 2} gives "2ch_from4x".
    return std::to_string (layout.param.numChannels) + "ch_from" + std::to_string (1 << layout.param.firstChoice) + "x";
}
} // namespace

INSTANTIATE_TEST_SUITE_P (BlockPath, FrameworkReference,
                          testing::Values (Layout { 2, 2 }, Layout { 2, 4 }, Layout { 1, 1 }, Layout { 2, 0 }), layoutName);
