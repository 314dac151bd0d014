#pragma once

#include "PluginProcessor.h"
#include "formats/lv2/Lv2Ports.h"

#include <cstdint>
#include <functional>

// The editor's side of the parameter ports, on the host's UI thread (the framework's message
// thread while the editor is open).
//
// Every change made there (a knob, a program, a user preset, a restore the host asked for)
// is written to the parameter's port, so the host's copy of the value, its automation and
// its session follow; a drag is announced as a touch where the host offers one. Changes the
// host made itself (a port it moved, applied by the block on the audio thread, or handed to
// the editor as a port event) are not written back.
class Lv2EditorPorts final : private juce::AudioProcessorParameter::Listener
{
public:
    using WritePort = std::function<void (uint32_t port, float value)>;
    using TouchPort = std::function<void (uint32_t port, bool grabbed)>;

    Lv2EditorPorts (VeskSchematicPluginAudioProcessor& processor, WritePort write, TouchPort touch);
    ~Lv2EditorPorts() override;

    // A port the host changed: the parameter follows at once, so the editor shows it even
    // when the host is not running the plug-in (the block applies the same value later).
    void portEvent (uint32_t port, float value);

private:
    void parameterValueChanged (int parameterIndex, float normalisedValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    VeskSchematicPluginAudioProcessor& processor;
    WritePort write;
    TouchPort touch;
    bool applyingHostValue = false;

    JUCE_DECLARE_NON_COPYABLE (Lv2EditorPorts)
};
