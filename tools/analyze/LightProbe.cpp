/*
 * Replays the processor's wet path up to the optical cell so the cell's value can be recorded for
 * each input sample. It reads the processor's parameters at call time and builds its own
 * oversampler and ChannelModel. It feeds them the input in chunks and records the cell's LDR value
 * after each sample's oversampled group. The processor is neither run nor changed.
 */
#include "LightProbe.h"

#include "PluginProcessor.h"
#include "engine/InputBounds.h"
#include "schematic/ChannelControls.h"
#include "schematic/ChannelModel.h"

namespace analyze
{
namespace
{
    // The oversampler is prepared for blocks of at most this many samples, so each chunk is cut to
    // this length.
    constexpr int chunkSize = 1024;

    // The processor's oversampling choice 0..4, rounded half to even as it rounds.
    int oversamplingChoice (const VeskSchematicPluginAudioProcessor& plugin)
    {
        // Choice n means a factor of 2 to the power n: 0 to 4 give 1x to 16x.
        return juce::jlimit (0, 4, static_cast<int> (std::nearbyint (plugin.oversamplingParam->load())));
    }

    schematic::ChannelControls controlsOf (const VeskSchematicPluginAudioProcessor& plugin)
    {
        schematic::ControlValues values;
        values.inputDb = plugin.inputParam->load();
        values.drive = plugin.driveParam->load();
        values.lowDb = plugin.lowParam->load();
        values.presenceDb = plugin.presenceParam->load();
        values.airDb = plugin.airParam->load();
        values.opto = plugin.optoParam->load();
        values.outputDb = plugin.outputParam->load();
        return schematic::makeChannelControls (values);
    }
} // namespace

juce::Result traceLight (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
                         std::vector<float>& light)
{
    // Sized and zeroed first, so a caller gets one zero per input sample whenever the tracing
    // stops early.
    light.assign ((size_t) input.getNumSamples(), 0.0f);
    auto* plugin = dynamic_cast<VeskSchematicPluginAudioProcessor*> (&processor);
    if (plugin == nullptr)
        return juce::Result::fail ("The light can only be traced in this product's processor.");
    // A power value below 0.5 counts as off.
    if (plugin->powerParam->load() < 0.5f || input.getNumChannels() < 1)
        return juce::Result::ok();

    // The processor's filters: half-band polyphase IIR at maximum quality, whole-sample
    // latency; 1x runs the model on the input itself.
    const int choice = oversamplingChoice (*plugin);
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    if (choice > 0)
    {
        oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            1, (size_t) choice, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        oversampler->initProcessing ((size_t) chunkSize);
        oversampler->reset();
    }
    // E.g. choice 3 gives 8 model samples per input sample, and the model runs at 48000 × 8 =
    // 384000 Hz.
    const int factor = 1 << choice;

    schematic::ChannelModel model;
    model.prepare (sampleRate * factor);
    model.setThermalSpeed (juce::jlimit (0.0f, 1.0f, plugin->speedParam->load()));
    const auto controls = controlsOf (*plugin);

    juce::AudioBuffer<float> chunk (1, chunkSize);
    for (int start = 0; start < input.getNumSamples(); start += chunkSize)
    {
        const int length = std::min (chunkSize, input.getNumSamples() - start);
        chunk.copyFrom (0, 0, input, 0, start, length);
        auto block = juce::dsp::AudioBlock<float> (chunk).getSubBlock (0, (size_t) length);
        // Bounded in the chunk copy; the caller's input stays untouched.
        inputBounds::boundSamples (block);
        const auto upsampled = oversampler != nullptr ? oversampler->processSamplesUp (block) : block;

        const auto* samples = upsampled.getChannelPointer (0);
        for (int i = 0; i < length; ++i)
        {
            // Input sample i owns the upsampled samples i×factor to i×factor + factor − 1; the
            // value after the last of them is recorded.
            for (int k = 0; k < factor; ++k)
                model.processSample (samples[i * factor + k], controls);
            light[(size_t) (start + i)] = model.opticalCell.ldr;
        }
    }
    return juce::Result::ok();
}
} // namespace analyze
