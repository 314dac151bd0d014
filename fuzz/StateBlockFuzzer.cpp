#include "FuzzEnvironment.h"

// Any bytes as a host's state block: a restore applies completely or not at all, leaves every
// parameter within its range, and what it restored saves and restores to the same block.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& processor = fuzzing::processor();
    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    fuzzing::requireParametersWithinTheirRanges (processor);
    fuzzing::require (juce::isPositiveAndBelow (processor.getCurrentProgram(), processor.getNumPrograms()));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock savedAgain;
    processor.getStateInformation (savedAgain);
    fuzzing::require (saved == savedAgain);
    return 0;
}
