// The lane selections against the scalar path's std::min, std::max and std::clamp, bit for
// bit: on x86-64 they are single min/max instructions whose operand order decides which
// zero or which NaN comes out.

#include "schematic/Lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using schematic::lanes::Float4;
using schematic::lanes::Float4x2;

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

Float4 lanesOf (float x) { return Float4 { x, x, x, x }; }

const std::vector<float>& awkwardValues()
{
    static const std::vector<float> values { -0.0f, 0.0f, 1.0f, -1.0f, 0.5f, 1.0e-40f, -1.0e-40f,
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             std::numeric_limits<float>::quiet_NaN() };
    return values;
}
} // namespace

TEST (Lanes, selectionsReturnWhatTheScalarPathReturnsForEveryZeroInfinityAndNaN)
{
    using namespace schematic::lanes;

    for (const float a : awkwardValues())
        for (const float b : awkwardValues())
        {
            SCOPED_TRACE (testing::Message() << "a " << a << " (" << std::hex << bitsOf (a) << "), b " << b << " ("
                                             << bitsOf (b) << ")");
            EXPECT_EQ (bitsOf (minOf (lanesOf (a), lanesOf (b))[2]), bitsOf (std::min (a, b)));
            EXPECT_EQ (bitsOf (maxOf (lanesOf (a), lanesOf (b))[1]), bitsOf (std::max (a, b)));

            // Limits in the order std::clamp allows, x anything.
            if (b < a)
                continue;
            for (const float x : awkwardValues())
            {
                const auto expected = bitsOf (std::clamp (x, a, b));
                EXPECT_EQ (bitsOf (clampTo (lanesOf (x), lanesOf (a), lanesOf (b))[3]), expected) << "x " << x;
                const Float4x2 wide = clampTo (Float4x2 { lanesOf (x), lanesOf (x) }, Float4x2 { lanesOf (a), lanesOf (a) },
                                               Float4x2 { lanesOf (b), lanesOf (b) });
                EXPECT_EQ (bitsOf (wide.high[0]), expected) << "x " << x;
            }
        }
}
