// A fixed stereo signal through both channel models at two settings, reduced to a checksum
// of the output bits. The constants are the checksums of the per-sample scalar path; the
// same test runs on x86-64 and, cross-built, on ARM64 under qemu, so it holds only while
// both forms give the same bits on both architectures.

#include "schematic/ChannelPair.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

using namespace schematic;

namespace
{
constexpr double modelRate = 192000.0; // 48 kHz at the default 4x
constexpr size_t length = 16384;
constexpr size_t blockLength = 2048;

// No library function in the signal itself: a triangle, a square and integer noise, all
// exact in single precision.
std::vector<float> fixedSignal (int channel)
{
    std::vector<float> x (length);
    std::uint32_t noise = 12345u + static_cast<std::uint32_t> (channel);
    for (size_t i = 0; i < length; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const auto phase = static_cast<int> ((i * static_cast<size_t> (3 + channel)) % 512);
        const float triangle = static_cast<float> (phase < 256 ? phase - 128 : 384 - phase) / 128.0f;
        const float square = (i / 1500) % 2 == 0 ? 0.25f : -0.25f;
        const float random = static_cast<float> (static_cast<std::int32_t> (noise >> 8) - (1 << 23)) / static_cast<float> (1 << 26);
        x[i] = 0.7f * triangle + square + random;
    }
    return x;
}

std::uint64_t addToChecksum (std::uint64_t checksum, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    for (int byte = 0; byte < 4; ++byte)
    {
        checksum ^= (bits >> (8 * byte)) & 0xffu;
        checksum *= 0x100000001b3ull;
    }
    return checksum;
}

ChannelControls controlsFor (bool busy)
{
    ControlValues values;
    values.outputDb = -9.98f;
    if (busy)
    {
        values.inputDb = 6.0f;
        values.drive = 0.45f;
        values.lowDb = 3.0f;
        values.presenceDb = -2.0f;
        values.airDb = 4.0f;
        values.opto = 0.6f;
    }
    return makeChannelControls (values);
}

// The lanes to run in; none for the scalar path.
std::uint64_t render (bool busy, std::optional<LaneWidth> lanes)
{
    const auto controls = controlsFor (busy);
    std::array<ChannelModel, 2> models;
    std::array<std::vector<float>, 2> samples { fixedSignal (0), fixedSignal (1) };
    for (auto& model : models)
        model.prepare (modelRate);

    RunReadings readings;
    for (size_t start = 0; start < length; start += blockLength)
    {
        for (auto& model : models)
            model.setThermalSpeed (busy ? 0.5f : 1.0f);
        if (lanes)
        {
            ChannelModel* const pointers[2] = { &models[0], &models[1] };
            float* const blocks[2] = { samples[0].data() + start, samples[1].data() + start };
            processChannels (pointers, blocks, 2, blockLength, controls, readings, *lanes);
        }
        else
        {
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = start; i < start + blockLength; ++i)
                    samples[ch][i] = models[ch].processSample (samples[ch][i], controls);
        }
    }

    std::uint64_t checksum = 0xcbf29ce484222325ull;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (const float y : samples[ch])
            checksum = addToChecksum (checksum, y);
        checksum = addToChecksum (checksum, models[ch].opticalCell.ldr);
        checksum = addToChecksum (checksum, models[ch].lastGainReductionDb);
    }
    return checksum;
}
} // namespace

TEST (GoldenRender, sameChecksumInBothFormsOnEveryPlatform)
{
    struct
    {
        bool busy;
        std::uint64_t checksum;
    } const cases[] = {
        { false, 0x5731eee1edab4f6dull },
        { true, 0xd53ef46ac27bd435ull },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (render (c.busy, std::nullopt), c.checksum) << std::hex << "scalar, busy " << c.busy;
        EXPECT_EQ (render (c.busy, LaneWidth::four), c.checksum) << std::hex << "four lanes, busy " << c.busy;
        if (canRun (LaneWidth::eight))
        {
            EXPECT_EQ (render (c.busy, LaneWidth::eight), c.checksum) << std::hex << "eight lanes, busy " << c.busy;
        }
    }
}
