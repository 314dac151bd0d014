#include "formats/lv2/Lv2Plugin.h"
#include "formats/lv2/Lv2Features.h"
#include "formats/lv2/Lv2PortValues.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef VESK_LV2_URI
 #error "VESK_LV2_URI names the plug-in"
#endif

namespace
{
// A block as long as this when the host does not say how long its blocks are; longer ones
// are cut into pieces of it.
constexpr int fallbackMaxBlockLength = 4096;

int blockLengthFromOptions (const LV2_Options_Option* options, LV2_URID_Map* map)
{
    if (options == nullptr || map == nullptr)
        return 0;

    const auto atomInt = map->map (map->handle, LV2_ATOM__Int);
    const auto maxBlock = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalBlock = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);
    int maximum = 0, nominal = 0;

    for (auto option = options; option->key != 0; ++option)
    {
        if (option->type != atomInt || option->size != sizeof (int32_t) || option->value == nullptr)
            continue;
        int32_t value = 0;
        std::memcpy (&value, option->value, sizeof value);
        if (option->key == maxBlock)
            maximum = value;
        else if (option->key == nominalBlock)
            nominal = value;
    }

    return std::max (maximum, nominal);
}

std::string uriWith (const char* suffix) { return std::string (VESK_LV2_URI) + suffix; }
} // namespace

Lv2PluginInstance::Lv2PluginInstance (double rate, const LV2_Feature* const* features)
    : sampleRate (rate)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    processor = std::make_unique<VeskSchematicPluginAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The parameter tree copies its values into its ValueTree on a 10 Hz timer, for listeners
    // of that tree; nothing here listens, and a state save copies them itself. Without the
    // timer an instance whose editor is closed keeps no framework thread busy, and no timer
    // message waits in a queue that only an open editor empties. (The tree's Timer base is
    // private: the cast is C++'s one way to reach it.)
    ((juce::Timer&) processor->apvts).stopTimer();

    for (const auto& row : parameterTable)
    {
        parameters[positionOf (row.index)] = processor->apvts.getParameter (row.id);
        jassert (parameters[positionOf (row.index)] != nullptr);
        // The instance starts at the defaults, which is what a host's untouched port holds.
        lastPortValues[positionOf (row.index)] = lv2ports::portValueFromPlain (row.index, row.defaultValue);
    }

    auto* map = static_cast<LV2_URID_Map*> (findLv2Feature (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (findLv2Feature (features, LV2_OPTIONS__options));
    const auto hostBlock = blockLengthFromOptions (options, map);
    maxBlockLength = hostBlock > 0 ? hostBlock : fallbackMaxBlockLength;

    if (map != nullptr)
    {
        stateKey = map->map (map->handle, uriWith (lv2ports::stateKeySuffix).c_str());
        programKey = map->map (map->handle, uriWith (lv2ports::programKeySuffix).c_str());
        atomString = map->map (map->handle, LV2_ATOM__String);
        atomInt = map->map (map->handle, LV2_ATOM__Int);
        canKeepState = true;
    }
}

Lv2PluginInstance::~Lv2PluginInstance() = default;

void Lv2PluginInstance::connectPort (uint32_t port, void* data)
{
    if (port >= lv2ports::firstAudioInput && port < lv2ports::firstAudioInput + audioInputs.size())
        audioInputs[port - lv2ports::firstAudioInput] = static_cast<const float*> (data);
    else if (port >= lv2ports::firstAudioOutput && port < lv2ports::firstAudioOutput + audioOutputs.size())
        audioOutputs[port - lv2ports::firstAudioOutput] = static_cast<float*> (data);
    else if (port >= lv2ports::firstParameter && port < lv2ports::firstParameter + numParameters)
        parameterPorts[port - lv2ports::firstParameter] = static_cast<const float*> (data);
    else if (port == lv2ports::enabled)
        enabledPort = static_cast<const float*> (data);
    else if (port == lv2ports::freeWheeling)
        freeWheelingPort = static_cast<const float*> (data);
    else if (port == lv2ports::latency)
        latencyPort = static_cast<float*> (data);
    else if (port >= lv2ports::firstMeter && port < lv2ports::count)
        meterPorts[port - lv2ports::firstMeter] = static_cast<float*> (data);
}

void Lv2PluginInstance::activate()
{
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockLength);
    processor->prepareToPlay (sampleRate, maxBlockLength);
    writeOutputPorts();
}

void Lv2PluginInstance::deactivate()
{
    processor->releaseResources();
}

void Lv2PluginInstance::applyParameterPort (ParameterIndex index, float portValue)
{
    // A value that is not a number leaves the parameter as it was; a finite one goes to the
    // range (and to its step), as every other value from a host does.
    if (! std::isfinite (portValue))
        return;

    auto* parameter = parameters[positionOf (index)];
    const auto normalised = normalisedValueFromPort (*parameter, index, portValue);

    if (normalised != parameter->getValue())
    {
        // As the framework's own wrappers apply a host's change on this thread.
        parameter->setValue (normalised);
        parameter->sendValueChangedMessageToListeners (normalised);
    }
}

void Lv2PluginInstance::applyChangedParameterPorts()
{
    for (const auto& row : parameterTable)
    {
        const auto position = positionOf (row.index);
        const auto* port = parameterPorts[position];
        if (port == nullptr)
            continue;

        const float value = *port;
        // Compared by their bits, so that a NaN the host keeps sending is read once.
        if (std::memcmp (&value, &lastPortValues[position], sizeof value) == 0)
            continue;

        lastPortValues[position] = value;
        applyParameterPort (row.index, value);
    }
}

void Lv2PluginInstance::run (uint32_t numFrames)
{
    applyChangedParameterPorts();

    processor->setNonRealtime (freeWheelingPort != nullptr && *freeWheelingPort > 0.5f);

    // The processor works in place on the output buffers.
    for (size_t channel = 0; channel < audioOutputs.size(); ++channel)
    {
        auto* output = audioOutputs[channel];
        const auto* input = audioInputs[channel];
        if (output == nullptr)
            return;
        if (input == nullptr)
            std::fill (output, output + numFrames, 0.0f);
        else if (input != output)
            std::memmove (output, input, numFrames * sizeof (float));
    }

    processInBlocks (numFrames);
    writeOutputPorts();
}

void Lv2PluginInstance::processInBlocks (uint32_t numFrames)
{
    const bool enabled = enabledPort == nullptr || *enabledPort > 0.5f;

    for (uint32_t start = 0; start < numFrames;)
    {
        const auto length = static_cast<int> (std::min<uint32_t> (numFrames - start, (uint32_t) maxBlockLength));
        float* channels[2] = { audioOutputs[0] + start, audioOutputs[1] + start };
        juce::AudioBuffer<float> buffer (channels, 2, length);

        // The framework's wrappers hold the callback lock around every block: it keeps an
        // offline switch made from another thread out of it.
        const juce::ScopedLock blockRunning (processor->getCallbackLock());

        if (enabled)
            processor->processBlock (buffer, noMidi);
        else
            processor->processBlockBypassed (buffer, noMidi);

        start += static_cast<uint32_t> (length);
    }
}

void Lv2PluginInstance::writeOutputPorts()
{
    if (latencyPort != nullptr)
        *latencyPort = static_cast<float> (processor->getLatencySamples());

    const std::atomic<float>* values[] = { &processor->inputLevelLeft, &processor->inputLevelRight,
                                           &processor->outputLevelLeft, &processor->outputLevelRight,
                                           &processor->gainReductionDb, &processor->lampLevel };
    static_assert (std::size (values) == lv2ports::meters.size());

    for (size_t meter = 0; meter < meterPorts.size(); ++meter)
        if (meterPorts[meter] != nullptr)
            *meterPorts[meter] = values[meter]->load (std::memory_order_relaxed);
}

LV2_State_Status Lv2PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (! canKeepState)
        return LV2_STATE_ERR_NO_FEATURE;

    // The whole state block, as text, under the key the plug-in's first LV2 release used: a
    // session saved by either release opens in the other.
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = block.toBase64Encoding();
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (! canKeepState)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0, flags = 0;

    // A factory program: the presets in the bundle name it by its number.
    if (const auto* program = retrieve (handle, programKey, &size, &type, &flags))
    {
        if (type != atomInt || size != sizeof (int32_t))
            return LV2_STATE_ERR_BAD_TYPE;

        int32_t index = 0;
        std::memcpy (&index, program, sizeof index);
        if (! juce::isPositiveAndBelow (index, processor->getNumPrograms()))
            return LV2_STATE_ERR_UNKNOWN;

        processor->setCurrentProgram (index);
        return LV2_STATE_SUCCESS;
    }

    const auto* data = retrieve (handle, stateKey, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    const auto* text = static_cast<const char*> (data);
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (text, (int) strnlen (text, size))))
        return LV2_STATE_ERR_UNKNOWN;

    // A block the plug-in's reader refuses changes nothing, and the host hears that it failed.
    return processor->restoreState (block.getData(), (int) block.getSize()) ? LV2_STATE_SUCCESS
                                                                            : LV2_STATE_ERR_UNKNOWN;
}

//==============================================================================
namespace
{
Lv2PluginInstance& instanceOf (LV2_Handle handle) { return *static_cast<Lv2PluginInstance*> (handle); }

const LV2_State_Interface stateInterface {
    [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, uint32_t, const LV2_Feature* const*)
    { return instanceOf (handle).save (store, stateHandle); },
    [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle, uint32_t, const LV2_Feature* const*)
    { return instanceOf (handle).restore (retrieve, stateHandle); }
};

const LV2_Descriptor descriptor {
    VESK_LV2_URI,
    [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
    {
        try
        {
            return new Lv2PluginInstance (rate, features);
        }
        catch (...)
        {
            return nullptr;
        }
    },
    [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connectPort (port, data); },
    [] (LV2_Handle handle) { instanceOf (handle).activate(); },
    [] (LV2_Handle handle, uint32_t numFrames) { instanceOf (handle).run (numFrames); },
    [] (LV2_Handle handle) { instanceOf (handle).deactivate(); },
    [] (LV2_Handle handle) { delete static_cast<Lv2PluginInstance*> (handle); },
    [] (const char* uri) -> const void*
    {
        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &stateInterface;
        return nullptr;
    }
};
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
