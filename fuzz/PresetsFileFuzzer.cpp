#include "FuzzEnvironment.h"

// Any bytes as the user presets file: loading keeps only whole presets, and the list it gives
// is exactly what loads again after it has been written.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& processor = fuzzing::processor();
    const auto file = processor.getUserPresetsDirectory().getChildFile ("User Presets.xml");
    fuzzing::writeFile (file, data, size);

    processor.loadUserPresets();
    const auto loaded = processor.userPresets;

    for (const auto& preset : loaded)
        fuzzing::require (preset.name.isNotEmpty() && preset.name == preset.name.trim() && ! preset.values.empty());

    processor.saveUserPresets();
    processor.loadUserPresets();
    fuzzing::require (processor.userPresets.size() == loaded.size());

    for (size_t i = 0; i < loaded.size(); ++i)
        fuzzing::require (processor.userPresets[i].name == loaded[i].name && processor.userPresets[i].values == loaded[i].values);

    return 0;
}
