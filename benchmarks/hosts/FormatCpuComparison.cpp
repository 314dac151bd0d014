// vesk-format-cpu-comparison: what one block costs through the LV2 against the VST3, both
// loaded from their bundles by the framework's own hosting classes in one process, with the
// same settings and the same programme, alternating over several rounds. Only the
// processBlock calls are timed, in this thread's processor time, so other work on a busy
// machine counts less than in wall time. The LV2's own figure includes the framework host's
// port handling, the VST3's the framework's VST3 wrapper: each as a host meets it.
//
//   vesk-format-cpu-comparison --vst3 "build/VeskQ84D_artefacts/Release/VST3/Vesk Q84D.vst3"
//                              --lv2 "build/VeskQ84D_artefacts/Release/LV2/Vesk Q84D.lv2"
//                              [--rounds 7] [--blocks 2000] [--block 256] [--factor 4x]

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr const char* lv2Uri = "https://www.veskaudio.com/plugins/q84d";
constexpr double sampleRate = 48000.0;

std::chrono::nanoseconds threadTime()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds (now.tv_sec) + std::chrono::nanoseconds (now.tv_nsec);
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier, int block)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, block, error);
    if (instance == nullptr)
        std::cerr << format.getName() << ": " << error << "\n";
    return instance;
}

// The same settings through each format's own parameters, found by name, as the user sees them.
bool applySettings (juce::AudioProcessor& processor, const juce::String& factor)
{
    const std::pair<const char*, juce::String> settings[] = {
        { "Lamp Drive", "50" }, { "LDR Depth", "60" }, { "Thermal", "30" }, { "Mix", "80" }, { "Oversampling", factor },
    };
    for (const auto& [name, text] : settings)
    {
        auto* found = [&]() -> juce::AudioProcessorParameter*
        {
            for (auto* parameter : processor.getParameters())
                if (parameter->getName (1024) == name)
                    return parameter;
            return nullptr;
        }();
        if (found == nullptr)
            return false;

        // A percentage typed as a number reads the same in both; the factor is a menu entry.
        const auto value = found->getAllValueStrings().isEmpty() && found->getNumSteps() > 5
                               ? found->getValueForText (juce::String (text.getFloatValue() / 100.0f))
                               : found->getValueForText (text);
        found->setValueNotifyingHost (value);
    }
    return true;
}

struct Contender
{
    const char* name;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<double> nanosecondsPerBlock;
};
} // namespace

int main (int argc, char** argv)
{
    juce::String vst3Path, lv2Path, factor = "4x";
    int rounds = 7, blocks = 2000, block = 256;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);
        if (option == "--vst3") vst3Path = value;
        else if (option == "--lv2") lv2Path = value;
        else if (option == "--rounds") rounds = value.getIntValue();
        else if (option == "--blocks") blocks = value.getIntValue();
        else if (option == "--block") block = value.getIntValue();
        else if (option == "--factor") factor = value;
        else
        {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    if (vst3Path.isEmpty() || lv2Path.isEmpty() || rounds < 1 || blocks < 1 || block < 1)
    {
        std::cerr << "usage: vesk-format-cpu-comparison --vst3 BUNDLE --lv2 BUNDLE [--rounds N] [--blocks N] [--block N] [--factor 4x]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    lv2.searchPathsForPlugins (juce::FileSearchPath (juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (lv2Path)).getParentDirectory().getFullPathName()), true, false);

    std::vector<Contender> contenders;
    contenders.push_back ({ "VST3", load (vst3, juce::File::getCurrentWorkingDirectory().getChildFile (vst3Path).getFullPathName(), block), {} });
    contenders.push_back ({ "LV2", load (lv2, lv2Uri, block), {} });

    // The settings go in after prepareToPlay: the framework's LV2 host rebuilds the plug-in
    // there and hands it the port values it had written before.
    for (auto& contender : contenders)
    {
        if (contender.instance != nullptr)
            contender.instance->prepareToPlay (sampleRate, block);
        if (contender.instance == nullptr || ! applySettings (*contender.instance, factor))
        {
            std::cerr << "could not load and set up the " << contender.name << "\n";
            return 1;
        }
    }

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::minstd_rand random (84);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> programme ((size_t) block * 2);
    for (auto& x : programme)
        x = noise (random);

    for (int round = 0; round < rounds; ++round)
        for (auto& contender : contenders)
        {
            std::chrono::nanoseconds spent {};
            for (int i = 0; i < blocks; ++i)
            {
                for (int channel = 0; channel < 2; ++channel)
                    buffer.copyFrom (channel, 0, programme.data() + channel * block, block);
                const auto before = threadTime();
                contender.instance->processBlock (buffer, midi);
                spent += threadTime() - before;
            }
            // The first round warms the caches and settles the parameters: not counted.
            if (round > 0)
                contender.nanosecondsPerBlock.push_back ((double) spent.count() / blocks);
        }

    std::cout << "block " << block << " at " << factor << ", " << blocks << " blocks a round, " << rounds - 1
              << " counted rounds, alternating; processor time per block (minimum / median):\n";
    std::vector<double> medians;
    for (auto& contender : contenders)
    {
        auto& times = contender.nanosecondsPerBlock;
        std::sort (times.begin(), times.end());
        const auto median = times.empty() ? 0.0 : times[times.size() / 2];
        medians.push_back (median);
        std::cout << "  " << contender.name << ": " << (times.empty() ? 0.0 : times.front()) / 1000.0 << " us / "
                  << median / 1000.0 << " us\n";
    }
    if (medians.size() == 2 && medians[0] > 0.0)
        std::cout << "  LV2 / VST3 (medians): " << medians[1] / medians[0] << "\n";

    for (auto& contender : contenders)
        contender.instance->releaseResources();
    return 0;
}
