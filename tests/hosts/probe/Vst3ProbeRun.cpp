// vesk-vst3-probe-run: the probe scenario (ProbeScenario.h) through the VST3 bundle in the
// framework's own hosting (juce::VST3PluginFormat), as the JUCE host tests load it. An audio
// thread processes the blocks and writes the parameters between them; a program thread
// changes programs (setCurrentProgram, the format's program parameter); the message thread
// restores saved states (setStateInformation, which the format wants there) in a loop.
//
// Two regions are marked: the plug-in's own IAudioProcessor::process, reached by replacing
// that one entry of the interface's function table with a wrapper that marks it, and the
// framework host's processBlock around it, which adds the host side's own work.
//
//   vesk-vst3-probe-run --bundle DIR.vst3 [--blocks N]

#include "common/PluginFacts.h"
#include "probe/ProbeMarks.h"
#include "probe/ProbeScenario.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
// IAudioProcessor's interface ID as the VST3 SDK lays it out on Linux, and the place of
// process() in its function table: FUnknown's three, then setBusArrangements,
// getBusArrangement, canProcessSampleSize, getLatencySamples, setupProcessing, setProcessing,
// process.
constexpr unsigned char audioProcessorIid[16] { 0x42, 0x04, 0x3F, 0x99, 0xB7, 0xDA, 0x45, 0x3C,
                                                0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D };
constexpr size_t processSlot = 9;

using QueryInterface = int32_t (*) (void* self, const unsigned char* iid, void** object);
using Release = uint32_t (*) (void* self);
using Process = int32_t (*) (void* self, void* data);

Process originalProcess = nullptr;

int32_t markedProcess (void* self, void* data)
{
    const probe::ScopedCall marked (probe::marks(), probe::pluginCall);
    return originalProcess (self, data);
}

// Points the plug-in's IAudioProcessor::process at the marking wrapper.
bool markPluginProcess (juce::AudioPluginInstance& instance)
{
    struct FindComponent : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        void* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    auto* component = visitor.component;
    if (component == nullptr)
        return false;

    auto** componentTable = *static_cast<void***> (component);
    void* audioProcessor = nullptr;
    if (reinterpret_cast<QueryInterface> (componentTable[0]) (component, audioProcessorIid, &audioProcessor) != 0
        || audioProcessor == nullptr)
        return false;

    auto** table = *static_cast<void***> (audioProcessor);
    originalProcess = reinterpret_cast<Process> (table[processSlot]);

    const auto page = static_cast<uintptr_t> (sysconf (_SC_PAGESIZE));
    const auto slot = reinterpret_cast<uintptr_t> (&table[processSlot]);
    auto* first = reinterpret_cast<void*> (slot & ~(page - 1));
    if (mprotect (first, page * 2, PROT_READ | PROT_WRITE) != 0)
        return false;
    table[processSlot] = reinterpret_cast<void*> (&markedProcess);
    mprotect (first, page * 2, PROT_READ);

    reinterpret_cast<Release> (table[2]) (audioProcessor);
    return true;
}

void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
} // namespace

int main (int argc, char** argv)
{
    std::string bundlePath;
    int blocks = 0;
    if (! probe::scenario::readCommandLine (argc, argv, "--bundle", "vesk-vst3-probe-run --bundle DIR.vst3 [--blocks N]", bundlePath, blocks))
        return 2;

    using namespace probe::scenario;
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath);
    juce::String error;
    auto instance = found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockLength, error);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "vesk-vst3-probe-run: cannot load %s: %s\n", bundlePath.c_str(), error.toRawUTF8());
        return 1;
    }

    instance->enableAllBuses();
    instance->setPlayConfigDetails (channels, channels, sampleRate, blockLength);
    instance->prepareToPlay (sampleRate, blockLength);
    if (! markPluginProcess (*instance))
    {
        std::fprintf (stderr, "vesk-vst3-probe-run: cannot reach the plug-in's IAudioProcessor::process\n");
        return 1;
    }

    // The eleven parameters by their names (the format adds a bypass and a program
    // parameter), written as normalised values.
    struct Automated
    {
        juce::AudioProcessorParameter* parameter;
        std::string id;
        float minimum, maximum;
    };
    std::vector<Automated> automated;
    for (auto* parameter : instance->getParameters())
        for (const auto& fact : pluginfacts::parameters)
            if (parameter->getName (1024) == fact.name)
                automated.push_back ({ parameter, fact.id, 0.0f, 1.0f });
    if (automated.size() != pluginfacts::parameters.size())
    {
        std::fprintf (stderr, "vesk-vst3-probe-run: found %zu of the parameters\n", automated.size());
        return 1;
    }

    juce::AudioBuffer<float> buffer (channels, blockLength);
    juce::MidiBuffer midi;
    long frame = 0;
    std::vector<std::vector<float>> block (channels, std::vector<float> (blockLength));
    const auto& marks = probe::marks();
    const auto runOne = [&]
    {
        fillBlock (block, frame);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, block[static_cast<size_t> (c)].data(), blockLength);
        midi.clear();
        marks.enter (probe::hostBlock);
        instance->processBlock (buffer, midi);
        marks.leave (probe::hostBlock);
        frame += blockLength;
    };

    // States to restore, each saved after a program of its own; programs 24 and 28 run at
    // other factors than the default, so a restore also switches the factor.
    std::vector<juce::MemoryBlock> states;
    for (const int program : { 24, 0, 28, 3 })
    {
        instance->setCurrentProgram (program);
        for (int i = 0; i < 2; ++i)
            runOne();
        pump (20);
        states.emplace_back();
        instance->getStateInformation (states.back());
    }

    Activity activity;
    std::atomic<bool> audioDone { false };
    std::atomic<int> programChanges { 0 };

    std::thread audio ([&]
                       {
                           for (int b = 0; b < blocks; ++b)
                           {
                               if (writesParametersAt (b))
                                   for (size_t p = 0; p < automated.size(); ++p)
                                   {
                                       const auto& a = automated[p];
                                       // The choice parameters' normalised steps: choice / (count - 1).
                                       const auto value = a.id == "oversampling"
                                                            ? automatedValue (static_cast<int> (p), b, a.id, 0.0, 4.0) / 4.0
                                                            : automatedValue (static_cast<int> (p), b, a.id, a.minimum, a.maximum);
                                       a.parameter->setValue (static_cast<float> (value));
                                       ++activity.parameterWrites;
                                   }
                               runOne();
                               ++activity.blocks;
                               std::this_thread::sleep_for (std::chrono::microseconds (300));
                           }
                           audioDone = true;
                       });

    std::thread programs ([&]
                          {
                              for (int p = 0; ! audioDone; ++p)
                              {
                                  instance->setCurrentProgram ((p * 5) % 33);
                                  ++programChanges;
                                  std::this_thread::sleep_for (std::chrono::milliseconds (6));
                              }
                          });

    for (size_t i = 0; ! audioDone; ++i)
    {
        instance->setStateInformation (states[i % states.size()].getData(), static_cast<int> (states[i % states.size()].getSize()));
        ++activity.stateRestores;
        pump (1);
    }
    audio.join();
    programs.join();
    pump (20);
    activity.programChanges = programChanges;

    activity.print();
    std::printf ("%s", marks.report().c_str());
    instance->releaseResources();
    return 0;
}
