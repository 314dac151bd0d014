// vesk-q84d-count FACTOR [busy|defaults] [BLOCKS]: runs the benchmark's programme through
// processBlock and prints a checksum of the output bits and the meters. Under callgrind it
// gives the instructions per block, a figure that holds on a busy machine:
//
//   valgrind --tool=callgrind --toggle-collect='*measuredBlocks*' vesk-q84d-count 4 busy 200

#include "BenchmarkProgramme.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace
{
using namespace benchmarkprogramme;

// Folds a sample into the running checksum by its raw 32-bit pattern rather than its value, so a
// sign flip on zero or a change in the last bit alters the result; the order of calls matters too.
std::uint64_t addToChecksum (std::uint64_t checksum, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return (checksum ^ bits) * 0x100000001b3ull;
}

// Kept out of line so the callgrind toggle pattern names a real function and only the blocks
// themselves are counted, not the setup in main.
[[gnu::noinline]] std::uint64_t measuredBlocks (VeskSchematicPluginAudioProcessor& processor, const juce::AudioBuffer<float>& programme,
                                                int numBlocks)
{
    // Blocks past the programme's end wrap round: with 64 blocks, block 70 reads programme block
    // 6.
    const int programmeBlocks = programme.getNumSamples() / blockSize;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    std::uint64_t checksum = 0xcbf29ce484222325ull;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, programme, ch, (block % programmeBlocks) * blockSize, blockSize);
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                checksum = addToChecksum (checksum, buffer.getSample (ch, i));
        // The meters are read after each block and folded in, so a change that moves only the
        // metering still changes the checksum.
        for (const auto* meter : { &processor.inputLevelLeft, &processor.inputLevelRight, &processor.outputLevelLeft,
                                   &processor.outputLevelRight, &processor.gainReductionDb, &processor.lampLevel })
            checksum = addToChecksum (checksum, meter->load());
    }
    return checksum;
}
} // namespace

int main (int argc, char** argv)
{
    const int factor = argc > 1 ? std::stoi (argv[1]) : 4;
    // Any second argument other than exactly "defaults" counts as busy.
    const bool busy = argc <= 2 || std::string (argv[2]) != "defaults";
    const int numBlocks = argc > 3 ? std::stoi (argv[3]) : 200;

    int choice = 0;
    // Picks the smallest power of two not below the factor, capped at 16x: 3 gives choice 2 (4x)
    // and 32 gives 4, and the printout shows that rounded factor.
    while ((1 << choice) < factor && choice < 4)
        ++choice;

    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = std::make_unique<VeskSchematicPluginAudioProcessor>();
    setControls (*processor, choice, busy);
    processor->prepareToPlay (sampleRate, blockSize);

    const auto programme = makeProgramme (blockSize * 64);
    const auto checksum = measuredBlocks (*processor, programme, numBlocks);
    std::cout << (1 << choice) << "x " << (busy ? "busy" : "defaults") << ", " << numBlocks << " blocks: checksum " << std::hex
              << checksum << std::endl;
    return 0;
}
