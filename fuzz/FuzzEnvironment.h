#pragma once

#include "PluginProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

// What every fuzz target shares: HOME in a temporary folder of its own (removed at exit), so
// no run reads or writes the real user's files; the framework initialised once; and one
// processor that all inputs of a run go through, as one instance lives through a session.
namespace fuzzing
{
// In memory where there is such a folder: the preset and size files are flushed to the disk
// on every write, which on a real disk would cost more than the input itself.
inline std::filesystem::path temporaryFolder()
{
    std::error_code error;
    const std::filesystem::path memory ("/dev/shm");
    return std::filesystem::is_directory (memory, error) ? memory : std::filesystem::temp_directory_path();
}

inline const std::filesystem::path& temporaryHome()
{
    static const std::filesystem::path home = []
    {
        auto pattern = (temporaryFolder() / "vesk-fuzz-home-XXXXXX").string();

        if (mkdtemp (pattern.data()) == nullptr)
            std::abort();

        setenv ("HOME", pattern.c_str(), 1);
        std::atexit ([] { std::filesystem::remove_all (temporaryHome()); });
        return std::filesystem::path (pattern);
    }();

    return home;
}

// Never destroyed: the run ends through exit() inside libFuzzer, where the framework's
// shutdown would race the destruction of its own statics.
inline VeskSchematicPluginAudioProcessor& processor()
{
    temporaryHome();
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new VeskSchematicPluginAudioProcessor();
    juce::ignoreUnused (framework);
    return *instance;
}

// A broken expectation: ends the run with the input saved, as a sanitizer report would.
inline void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

inline void requireParametersWithinTheirRanges (VeskSchematicPluginAudioProcessor& p)
{
    for (const auto& id : presetParameterIds)
    {
        const auto value = p.apvts.getRawParameterValue (id)->load();
        const auto& range = p.apvts.getParameter (id)->getNormalisableRange();
        require (value >= range.start && value <= range.end);
    }
}

inline void writeFile (const juce::File& file, const std::uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
}
} // namespace fuzzing
