#pragma once

#include "schematic/Lanes.h"

// The circuit's own elementary functions, so that the sound does not depend on the
// platform's maths library. Each takes and returns single precision and works inside in
// double precision with plain IEEE additions, subtractions, multiplications, divisions,
// comparisons, bit moves and table reads (no fused multiply-add): the double result is
// within about 1e-9 of the exact value relative to it, so the single-precision result is
// within 0.51 ulp, and nearly always correctly rounded (vesk-maths-accuracy checks every
// input). Each comes in a scalar and a vector form built from the same template, so both
// give the same bits on every platform.
namespace schematic::maths
{
inline namespace VESK_LANES_TARGET
{
namespace detail
{
    // 2^(j/32) and, for the logarithm's 64 intervals of [0.6875, 1.375), 1/c (c the
    // interval's middle, exactly 1 for the two intervals beside 1) and -ln(1/c) for that
    // double 1/c: the bits of the correctly rounded doubles.
    alignas (64) inline constexpr std::int64_t exp2Table[32] = {
        0x3ff0000000000000, 0x3ff059b0d3158574, 0x3ff0b5586cf9890f, 0x3ff11301d0125b51, 0x3ff172b83c7d517b,
        0x3ff1d4873168b9aa, 0x3ff2387a6e756238, 0x3ff29e9df51fdee1, 0x3ff306fe0a31b715, 0x3ff371a7373aa9cb,
        0x3ff3dea64c123422, 0x3ff44e086061892d, 0x3ff4bfdad5362a27, 0x3ff5342b569d4f82, 0x3ff5ab07dd485429,
        0x3ff6247eb03a5585, 0x3ff6a09e667f3bcd, 0x3ff71f75e8ec5f74, 0x3ff7a11473eb0187, 0x3ff82589994cce13,
        0x3ff8ace5422aa0db, 0x3ff93737b0cdc5e5, 0x3ff9c49182a3f090, 0x3ffa5503b23e255d, 0x3ffae89f995ad3ad,
        0x3ffb7f76f2fb5e47, 0x3ffc199bdd85529c, 0x3ffcb720dcef9069, 0x3ffd5818dcfba487, 0x3ffdfc97337b9b5f,
        0x3ffea4afa2a490da, 0x3fff50765b6e4540,
    };

    alignas (64) inline constexpr std::int64_t inverseCentreTable[64] = {
        0x3ff724287f46debc, 0x3ff6e1f76b4337c7, 0x3ff6a13cd1537290, 0x3ff661ec6a5122f9,
        0x3ff623fa77016240, 0x3ff5e75bb8d015e7, 0x3ff5ac056b015ac0, 0x3ff571ed3c506b3a,
        0x3ff5390948f40feb, 0x3ff5015015015015, 0x3ff4cab88725af6e, 0x3ff49539e3b2d067,
        0x3ff460cbc7f5cf9a, 0x3ff42d6625d51f87, 0x3ff3fb013fb013fb, 0x3ff3c995a47babe7,
        0x3ff3991c2c187f63, 0x3ff3698df3de0748, 0x3ff33ae45b57bcb2, 0x3ff30d190130d190,
        0x3ff2e025c04b8097, 0x3ff2b404ad012b40, 0x3ff288b01288b013, 0x3ff25e22708092f1,
        0x3ff23456789abcdf, 0x3ff20b470c67c0d9, 0x3ff1e2ef3b3fb874, 0x3ff1bb4a4046ed29,
        0x3ff19453808ca29c, 0x3ff16e0689427379, 0x3ff1485f0e0acd3b, 0x3ff12358e75d3033,
        0x3ff0fef010fef011, 0x3ff0db20a88f4696, 0x3ff0b7e6ec259dc8, 0x3ff0953f39010954,
        0x3ff073260a47f7c6, 0x3ff05197f7d73404, 0x3ff03091b51f5e1a, 0x3ff0000000000000,
        0x3ff0000000000000, 0x3fef44659e4a4271, 0x3feecc07b301ecc0, 0x3fee573ac901e574,
        0x3fede5d6e3f8868a, 0x3fed77b654b82c34, 0x3fed0cb58f6ec074, 0x3feca4b3055ee191,
        0x3fec3f8f01c3f8f0, 0x3febdd2b899406f7, 0x3feb7d6c3dda338b, 0x3feb2036406c80d9,
        0x3feac5701ac5701b, 0x3fea6d01a6d01a6d, 0x3fea16d3f97a4b02, 0x3fe9c2d14ee4a102,
        0x3fe970e4f80cb872, 0x3fe920fb49d0e229, 0x3fe8d3018d3018d3, 0x3fe886e5f0abb04a,
        0x3fe83c977ab2bedd, 0x3fe7f405fd017f40, 0x3fe7ad2208e0ecc3, 0x3fe767dce434a9b1,
    };

    alignas (64) inline constexpr std::int64_t logCentreTable[64] = {
        (std::int64_t) 0xbfd79e26687cfb3d, (std::int64_t) 0xbfd6e60ee6af1973, (std::int64_t) 0xbfd630030b3aac48,
        (std::int64_t) 0xbfd57bf753c8d1fb, (std::int64_t) 0xbfd4c9e09e172c3d, (std::int64_t) 0xbfd419b423d5e8c6,
        (std::int64_t) 0xbfd36b6776be1116, (std::int64_t) 0xbfd2bef07cdc9355, (std::int64_t) 0xbfd214456d0eb8d5,
        (std::int64_t) 0xbfd16b5ccbacfb73, (std::int64_t) 0xbfd0c42d676162e2, (std::int64_t) 0xbfd01eae5626c691,
        (std::int64_t) 0xbfcef5ade4dcffe5, (std::int64_t) 0xbfcdb13db0d48941, (std::int64_t) 0xbfcc6ffbc6f00f71,
        (std::int64_t) 0xbfcb31d8575bce3b, (std::int64_t) 0xbfc9f6c407089663, (std::int64_t) 0xbfc8beafeb38fe8f,
        (std::int64_t) 0xbfc7898d85444c74, (std::int64_t) 0xbfc6574ebe8c1339, (std::int64_t) 0xbfc527e5e4a1b58d,
        (std::int64_t) 0xbfc3fb45a59928ca, (std::int64_t) 0xbfc2d1610c86813d, (std::int64_t) 0xbfc1aa2b7e23f729,
        (std::int64_t) 0xbfc08598b59e3a07, (std::int64_t) 0xbfbec739830a1126, (std::int64_t) 0xbfbc885801bc4b20,
        (std::int64_t) 0xbfba4e7640b1bc38, (std::int64_t) 0xbfb8197e2f40e3f0, (std::int64_t) 0xbfb5e95a4d9791cd,
        (std::int64_t) 0xbfb3bdf5a7d1ee5e, (std::int64_t) 0xbfb1973bd1465561, (std::int64_t) 0xbfaeea31c006b87c,
        (std::int64_t) 0xbfaaaef2d0fb1108, (std::int64_t) 0xbfa67c94f2d4bb65, (std::int64_t) 0xbfa252f32f8d1840,
        (std::int64_t) 0xbf9c63d2ec14aad7, (std::int64_t) 0xbf9432a925980cbc, (std::int64_t) 0xbf882448a388a283,
        0x0000000000000000, 0x0000000000000000, 0x3f97b91b07d5b126,
        0x3fa39e87b9febd68, 0x3fab42dd711971b9, 0x3fb16536eea37ae3,
        0x3fb51b073f06183c, 0x3fb8c345d6319b23, 0x3fbc5e548f5bc743,
        0x3fbfec9131dbeabc, 0x3fc1b72ad52f67a2, 0x3fc371fc201e8f75,
        0x3fc526e5e3a1b438, 0x3fc6d60fe719d21b, 0x3fc87fa06520c911,
        0x3fca23bc1fe2b561, 0x3fcbc286742d8cd4, 0x3fcd5c216b4fbb94,
        0x3fcef0adcbdc5935, 0x3fd0402594b4d041, 0x3fd1058bf9ae4ad4,
        0x3fd1c898c16999fb, 0x3fd2895a13de86a4, 0x3fd347dd9a987d56,
        0x3fd404308686a7e4,
    };

    // For the LDR's law x^2.6f: 2^(-2.6f n) for n = 0..64, and for 32 intervals of [1, 2)
    // 1/c (c the interval's middle, exactly 1 for the first) and (1/(1/c))^2.6f for that
    // double 1/c.
    alignas (64) inline constexpr std::int64_t ldrOctaveTable[65] = {
        0x3ff0000000000000, 0x3fc51cb46b2355c6, 0x3f9bdb8d18a62a3d, 0x3f726111c3e12a5d,
        0x3f4840606f47eaf5, 0x3f20000058b90cf2, 0x3ef51cb4e035630e, 0x3ecbdb8db31fe35e,
        0x3ea2611229cb9d4e, 0x3e784060f5c27953, 0x3e500000b1721bd0, 0x3e251cb5554772e0,
        0x3dfbdb8e4d999fd8, 0x3dd261128fb61275, 0x3da840617c3d0a9b, 0x3d8000010a2b2c9a,
        0x3d551cb5ca59853a, 0x3d2bdb8ee8135faa, 0x3d026112f5a089d0, 0x3cd8406202b79ecc,
        0x3cb0000162e43f50, 0x3c851cb63f6b9a1e, 0x3c5bdb8f828d22d4, 0x3c3261135b8b0361,
        0x3c084062893235e7, 0x3be00001bb9d53f1, 0x3bb51cb6b47db18a, 0x3b8bdb901d06e958,
        0x3b626113c1757f27, 0x3b3840630faccfec, 0x3b10000214566a7f, 0x3ae51cb7298fcb80,
        0x3abbdb90b780b333, 0x3a926114275ffd22, 0x3a68406396276cdb, 0x3a4000026d0f82f9,
        0x3a151cb79ea1e800, 0x39ebdb9151fa8068, 0x39c261148d4a7d52, 0x399840641ca20cb3,
        0x39700002c5c89d5f, 0x39451cb813b40708, 0x391bdb91ec7450f5, 0x38f26114f334ffb8,
        0x38c84064a31caf75, 0x38a000031e81b9b1, 0x38751cb888c62899, 0x384bdb9286ee24da,
        0x38226115591f8452, 0x37f8406529975521, 0x37d00003773ad7ee, 0x37a51cb8fdd84cb4,
        0x377bdb932167fc19, 0x37526115bf0a0b22, 0x37284065b011fdb6, 0x37000003cff3f818,
        0x36d51cb972ea7358, 0x36abdb93bbe1d6af, 0x3682611624f49427, 0x36584066368ca935,
        0x3630000428ad1a2e, 0x36051cb9e7fc9c85, 0x35dbdb94565bb49f, 0x35b261168adf1f61,
        0x35884066bd07579e,
    };

    alignas (64) inline constexpr std::int64_t ldrInverseCentreTable[32] = {
        0x3ff0000000000000, 0x3fee9131abf0b767, 0x3fedae6076b981db, 0x3fecd85689039b0b,
        0x3fec0e070381c0e0, 0x3feb4e81b4e81b4f, 0x3fea98ef606a63be, 0x3fe9ec8e951033d9,
        0x3fe948b0fcd6e9e0, 0x3fe8acb90f6bf3aa, 0x3fe8181818181818, 0x3fe78a4c8178a4c8,
        0x3fe702e05c0b8170, 0x3fe6816816816817, 0x3fe6058160581606, 0x3fe58ed2308158ed,
        0x3fe51d07eae2f815, 0x3fe4afd6a052bf5b, 0x3fe446f86562d9fb, 0x3fe3e22cbce4a902,
        0x3fe3813813813814, 0x3fe323e34a2b10bf, 0x3fe2c9fb4d812ca0, 0x3fe27350b8812735,
        0x3fe21fb78121fb78, 0x3fe1cf06ada2811d, 0x3fe1811811811812, 0x3fe135c81135c811,
        0x3fe0ecf56be69c90, 0x3fe0a6810a6810a7, 0x3fe0624dd2f1a9fc, 0x3fe0204081020408,
    };

    alignas (64) inline constexpr std::int64_t ldrCentrePowerTable[32] = {
        0x3ff0000000000000, 0x3ff206183c25e239, 0x3ff374ce667bf8ca, 0x3ff4f4ecffc10d8a,
        0x3ff686c1185d336c, 0x3ff82a96e399c8d8, 0x3ff9e0b9c01207b5, 0x3ffba9743f99f058,
        0x3ffd85102ea7aa15, 0x3fff73d69b4a1c42, 0x4000bb07eddb2c30, 0x4001c601ca3a3537,
        0x4002dafc5f19a135, 0x4003fa1ad5a55146, 0x400523800678a800, 0x4006574e7c1694b7,
        0x400795a875411f5e, 0x4008deafe732c674, 0x400a32867fbbca97, 0x400b914da74553a3,
        0x400cfb2682bc309b, 0x400e7031f564cd57, 0x400ff090a299d632, 0x4010be3177bb7209,
        0x401189e482383701, 0x40125b71676d12cb, 0x401332e8012e6605, 0x401410580d2e3cb5,
        0x4014f3d12da81e3d, 0x4015dd62ea05f4c3, 0x4016cd1caf7e6ecc, 0x4017c30dd1ad375b,
    };

    // The natural logarithm and 10^x in units of 1/32 octave.
    constexpr double unitsPerNeper = 46.166241308446828;  // 32 / ln 2
    constexpr double unitsPerDecade = 106.30169903639559; // 32 log2(10)

    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

    // 2^(z/32): z = 32 e + j + r with |r| <= 1/2, 2^(j/32) from the table, 2^(r/32) by its
    // Taylor series to r^3 (relative error below 6e-10), 2^e through the exponent bits.
    // z is held within -5600..4700, where single precision has long rounded to 0 or
    // infinity, which keeps 2^e a normal double; NaN stays NaN and its table index stays
    // in range.
    template <typename D>
    D exp2OfUnits (D z)
    {
        constexpr double c1 = 0.02166084939249829; // ln2 / 32
        constexpr double c2 = 0.0002345961982022468;
        constexpr double c3 = 1.6938509724371821e-06;

        z = lanes::select (z > D {} + 4700.0, D {} + 4700.0, z);
        z = lanes::select (z < D {} - 5600.0, D {} - 5600.0, z);

        const D shifted = z + roundingShift;
        const D r = z - (shifted - roundingShift); // exact
        const auto k = lanes::bitsOf (shifted) - lanes::bitsOf (D {} + roundingShift);
        const auto j = k & 31;
        const D scale = lanes::fromBits (lanes::lookup (exp2Table, j) + (k - j) * (std::int64_t { 1 } << 47));

        const D p = 1.0 + r * (c1 + r * (c2 + r * c3));
        return scale * p;
    }

    template <typename D>
    D expOfDouble (D y)
    {
        return exp2OfUnits (y * unitsPerNeper);
    }

    // ln x for x > 0 (a single-precision value, so never subnormal in double): x = 2^e m
    // with m in [0.6875, 1.375), r = m/c - 1 through the table's 1/c (|r| at most 1/64),
    // ln x = e ln2 + ln c + ln(1 + r), the last by its series to r^5 (relative error below
    // 2e-10). Beside 1, c is 1 and e is 0: nothing cancels where ln x is small.
    template <typename D>
    D logOfDouble (D x)
    {
        constexpr double ln2 = 0.69314718055994529;
        constexpr std::int64_t offset = 0x3fe6000000000000; // 0.6875

        const auto bits = lanes::bitsOf (x);
        const auto shiftedBits = bits - offset;
        const auto e = shiftedBits >> 52;
        const auto i = (shiftedBits >> 46) & 63;
        const D m = lanes::fromBits (bits - e * (std::int64_t { 1 } << 52));
        const D r = m * lanes::fromBits (lanes::lookup (inverseCentreTable, i)) - 1.0;
        const D exponent = lanes::fromBits (e + lanes::bitsOf (D {} + roundingShift)) - roundingShift;

        const D r2 = r * r;
        const D series = r + r2 * ((-1.0 / 2.0 + r * (1.0 / 3.0)) + r2 * (-1.0 / 4.0 + r * (1.0 / 5.0)));
        return (exponent * ln2 + lanes::fromBits (lanes::lookup (logCentreTable, i))) + series;
    }

    // x^2.6f for x in 0..1, with no logarithm or exponential: x = 2^-n m with m in [1, 2),
    // so x^a = 2^(-a n) m^a. 2^(-a n) comes from the table, n held at 64 (where single
    // precision has long rounded to 0, and where 0 itself lands); m^a = c^a (1 + r)^a with
    // r = m/c - 1 through the table's 1/c, the last by its binomial series to r^5
    // (relative error below 1e-11). x = 1 gives exactly 1, NaN stays NaN.
    template <typename D>
    D ldrPowerOfDouble (D x)
    {
        constexpr double b1 = 2.5999999046325684, b2 = 2.0799997997283981, b3 = 0.41599989382426672;
        constexpr double b4 = -0.041599999300637028, b5 = 0.011648000597635386;
        constexpr std::int64_t fractionMask = (std::int64_t { 1 } << 52) - 1;
        constexpr std::int64_t oneBits = std::int64_t { 1023 } << 52;

        const auto bits = lanes::bitsOf (x);
        using Bits = decltype (bits);
        auto octaves = 1023 - (bits >> 52);
        octaves = lanes::select (octaves > 64, Bits {} + 64, octaves);
        octaves = lanes::select (octaves < 0, Bits {}, octaves);
        const auto i = (bits >> 47) & 31;
        const D m = lanes::fromBits ((bits & fractionMask) | oneBits);
        const D r = m * lanes::fromBits (lanes::lookup (ldrInverseCentreTable, i)) - 1.0;
        const D series = 1.0 + r * (b1 + r * (b2 + r * (b3 + r * (b4 + r * b5))));
        const D power = (lanes::fromBits (lanes::lookup (ldrOctaveTable, octaves))
                         * lanes::fromBits (lanes::lookup (ldrCentrePowerTable, i)))
                      * series;
        return lanes::select (x == x, power, x);
    }

    constexpr double log2e = 1.4426950408889634;

    // e^y - 1 for y from -19 to 0, accurate relative to its own size right down to y = 0:
    // y = k ln2 + r with |r| <= ln2/2, e^r - 1 = r + r^2 q(r) with q the Taylor series to
    // r^8 / 8! (relative error below 1e-9), then 2^k (e^r - 1) + (2^k - 1), where 2^k - 1 is
    // exact and the sum never loses more than two bits. yLog2e is y log2(e) as the caller
    // forms it.
    template <typename D>
    D expMinusOneOfDouble (D y, D yLog2e)
    {
        constexpr double ln2High = 6.93147180369123816490e-01; // 32 significant bits: k ln2High is exact
        constexpr double ln2Low = 1.90821492927058770002e-10;

        const D shifted = yLog2e + roundingShift;
        const D k = shifted - roundingShift;
        const D r = (y - k * ln2High) - k * ln2Low;

        const D r2 = r * r;
        const D r4 = r2 * r2;
        const D q = ((1.0 / 2.0 + r * (1.0 / 6.0)) + r2 * (1.0 / 24.0 + r * (1.0 / 120.0)))
                  + r4 * ((1.0 / 720.0 + r * (1.0 / 5040.0)) + r2 * (1.0 / 40320.0));
        const D p = r + r2 * q;

        constexpr std::int64_t exponentOne = std::int64_t { 1 } << 52;
        const auto exponentStep = (lanes::bitsOf (shifted) - lanes::bitsOf (D {} + roundingShift)) * exponentOne;
        const D twoToK = lanes::fromBits (lanes::bitsOf (D {} + 1.0) + exponentStep);
        return twoToK * p + (twoToK - 1.0);
    }

    // tanh x = -m / (2 + m) with m = e^(-2|x|) - 1, held at |x| = 9.5 where the
    // single-precision result is 1; the sign is x's own, so tanh(-0) is -0.
    template <typename D>
    D tanhOfDouble (D x)
    {
        using Bits = decltype (lanes::bitsOf (x));
        constexpr std::int64_t signBit = std::int64_t { 1 } << 63;

        const Bits bits = lanes::bitsOf (x);
        const D a = lanes::fromBits (bits & ~signBit);
        const D held = lanes::minOf (a, D {} + 9.5);
        // y = -2 held, and y log2(e) as held times -2 log2(e): doubling is exact, so the
        // product is the same, one multiplication sooner.
        const D m = expMinusOneOfDouble (held * -2.0, held * (-2.0 * log2e));
        // m may be +0 for x = 0, and -m then -0: the magnitude's own sign bit is dropped.
        const D magnitude = -m / (2.0 + m);
        return lanes::fromBits ((lanes::bitsOf (magnitude) & ~signBit) | (bits & signBit));
    }
} // namespace detail

// The scalar forms.
inline float tanh (float x) { return static_cast<float> (detail::tanhOfDouble (static_cast<double> (x))); }
inline float exp (float x) { return static_cast<float> (detail::expOfDouble (static_cast<double> (x))); }

// e^x of a double argument, rounded to single precision: the filter coefficients.
inline float expToFloat (double x) { return static_cast<float> (detail::expOfDouble (x)); }

// 10^x, computed as e^(x ln10) in double.
inline float exp10 (float x)
{
    return static_cast<float> (detail::exp2OfUnits (static_cast<double> (x) * detail::unitsPerDecade));
}

namespace detail
{
    // log10 at the ends of its domain: 0 gives minus infinity, infinity itself, and a
    // negative number or NaN a NaN; positive finite x take the computed value.
    template <typename F>
    F log10WithEdges (F x, F computed)
    {
        const F infinity = F {} + HUGE_VALF;
        const F outside = lanes::select (x == 0.0f, -infinity, lanes::select (x == infinity, infinity, F {} + NAN));
        return lanes::select ((x > 0.0f) & (x < infinity), computed, outside);
    }
} // namespace detail

// log10 x, for the meter's divider gains in (0, 1] and beyond.
inline float log10 (float x)
{
    const double logarithm = detail::logOfDouble (static_cast<double> (x)) * 0.43429448190325182765;
    return detail::log10WithEdges (x, static_cast<float> (logarithm));
}

// The LDR's law, x^2.6 (the exponent being the single-precision 2.6f) for x in 0..1.
inline float ldrPower (float x)
{
    return static_cast<float> (detail::ldrPowerOfDouble (static_cast<double> (x)));
}

// The four-lane forms: the same arithmetic in every lane.
template <typename Function>
lanes::Float4 inDoubleLanes (lanes::Float4 x, Function function)
{
    return lanes::joinHalves (function (lanes::lowHalf (x)), function (lanes::highHalf (x)));
}

inline lanes::Float4 tanh (lanes::Float4 x)
{
    return inDoubleLanes (x, [] (lanes::Double2 d) { return detail::tanhOfDouble (d); });
}

// The first two lanes only, for a pair of channels, repeated in the other two.
inline lanes::Float4 tanhOfPair (lanes::Float4 x)
{
    const auto pair = detail::tanhOfDouble (lanes::lowHalf (x));
    return lanes::joinHalves (pair, pair);
}

#if defined(__AVX2__)
inline lanes::Float8 tanh (lanes::Float8 x)
{
    return lanes::joinQuarters (detail::tanhOfDouble (lanes::lowQuarter (x)), detail::tanhOfDouble (lanes::highQuarter (x)));
}
#endif

inline lanes::Float4 exp (lanes::Float4 x)
{
    return inDoubleLanes (x, [] (lanes::Double2 d) { return detail::expOfDouble (d); });
}

inline lanes::Float4 ldrPower (lanes::Float4 x)
{
    return inDoubleLanes (x, [] (lanes::Double2 d) { return detail::ldrPowerOfDouble (d); });
}

inline lanes::Float4 ldrPowerOfPair (lanes::Float4 x)
{
    const auto pair = detail::ldrPowerOfDouble (lanes::lowHalf (x));
    return lanes::joinHalves (pair, pair);
}

inline lanes::Float4 log10 (lanes::Float4 x)
{
    const auto logarithm = inDoubleLanes (x, [] (lanes::Double2 d) { return detail::logOfDouble (d) * 0.43429448190325182765; });
    return detail::log10WithEdges (x, logarithm);
}

inline lanes::Float4 exp10 (lanes::Float4 x)
{
    return inDoubleLanes (x, [] (lanes::Double2 d) { return detail::exp2OfUnits (d * detail::unitsPerDecade); });
}
} // namespace VESK_LANES_TARGET
} // namespace schematic::maths
