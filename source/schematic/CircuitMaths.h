#pragma once

#include "schematic/Lanes.h"

// The circuit's own elementary functions, so that the sound does not depend on the
// platform's maths library. Each takes and returns single precision and works inside in
// double precision with plain IEEE additions, subtractions, multiplications, divisions,
// comparisons and bit moves (no fused multiply-add): the double result is within about
// 1e-11 of the exact value, so the single-precision result is within 1 ulp, and nearly
// always correctly rounded. Each comes in a scalar and a four-lane form built from the
// same template, so both give the same bits on every platform.
namespace schematic::maths
{
inline namespace VESK_LANES_TARGET
{
namespace detail
{
    inline double toDouble (std::int64_t x) { return static_cast<double> (x); }
    inline lanes::Double2 toDouble (lanes::Int2 x) { return __builtin_convertvector (x, lanes::Double2); }

    // e^y for |y| up to about 700: y = k ln2 + r with |r| <= ln2/2, e^r by its Taylor
    // series to degree 10 (Estrin's scheme, for a short chain), times 2^k through the
    // exponent bits. Inputs beyond -120..100 are held there, which keeps NaN a NaN and
    // still rounds to 0 or infinity in single precision.
    template <typename D>
    D expOfDouble (D y)
    {
        constexpr double log2e = 1.4426950408889634;
        constexpr double ln2High = 6.93147180369123816490e-01; // 32 significant bits: k ln2High is exact
        constexpr double ln2Low = 1.90821492927058770002e-10;
        constexpr double roundingShift = 6755399441055744.0;   // 1.5 * 2^52

        y = lanes::select (y > D {} + 100.0, D {} + 100.0, y);
        y = lanes::select (y < D {} - 120.0, D {} - 120.0, y);

        const D shifted = y * log2e + roundingShift;
        const D k = shifted - roundingShift;
        const D r = (y - k * ln2High) - k * ln2Low;

        const D r2 = r * r;
        const D r4 = r2 * r2;
        const D r8 = r4 * r4;
        const D p01 = 1.0 + r;
        const D p23 = 1.0 / 2.0 + r * (1.0 / 6.0);
        const D p45 = 1.0 / 24.0 + r * (1.0 / 120.0);
        const D p67 = 1.0 / 720.0 + r * (1.0 / 5040.0);
        const D p89 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
        const D p810 = p89 + r2 * (1.0 / 3628800.0);
        const D p = (p01 + r2 * p23) + (r4 * (p45 + r2 * p67) + r8 * p810);

        constexpr std::int64_t exponentOne = std::int64_t { 1 } << 52;
        const auto exponentStep = (lanes::bitsOf (shifted) - lanes::bitsOf (D {} + roundingShift)) * exponentOne;
        return lanes::fromBits (lanes::bitsOf (p) + exponentStep);
    }

    // ln x for x > 0 (a single-precision value, so never subnormal in double): x = 2^e m
    // with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) with s = (m - 1)/(m + 1), |s| < 0.172.
    template <typename D>
    D logOfDouble (D x)
    {
        using Bits = decltype (lanes::bitsOf (x));
        constexpr double ln2 = 0.69314718055994530942;
        constexpr double sqrt2 = 1.4142135623730951;
        constexpr std::int64_t fractionMask = (std::int64_t { 1 } << 52) - 1;
        constexpr std::int64_t oneBits = std::int64_t { 1023 } << 52;

        const Bits bits = lanes::bitsOf (x);
        const Bits exponent = (bits >> 52) - 1023;
        D m = lanes::fromBits ((bits & fractionMask) | oneBits);
        D e = lanes::select (m > D {} + sqrt2, D {} + 1.0, D {}) + toDouble (exponent);
        m = lanes::select (m > D {} + sqrt2, m * 0.5, m);

        const D s = (m - 1.0) / (m + 1.0);
        const D s2 = s * s;
        const D s4 = s2 * s2;
        const D q1 = 2.0 / 3.0 + s2 * (2.0 / 5.0);
        const D q2 = 2.0 / 7.0 + s2 * (2.0 / 9.0);
        const D q3 = 2.0 / 11.0 + s2 * (2.0 / 13.0);
        const D q = q1 + s4 * (q2 + s4 * (q3 + s4 * (2.0 / 15.0)));
        return e * ln2 + (s * 2.0 + s * s2 * q);
    }

    // e^y - 1 for y from -19 to 0, accurate relative to its own size right down to y = 0:
    // y = k ln2 + r with |r| <= ln2/2, e^r - 1 = r + r^2 q(r) with q the Taylor series to
    // r^8 / 8! (relative error below 1e-9), then 2^k (e^r - 1) + (2^k - 1), where 2^k - 1 is
    // exact and the sum never loses more than two bits.
    template <typename D>
    D expMinusOneOfDouble (D y)
    {
        constexpr double log2e = 1.4426950408889634;
        constexpr double ln2High = 6.93147180369123816490e-01; // 32 significant bits: k ln2High is exact
        constexpr double ln2Low = 1.90821492927058770002e-10;
        constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52

        const D shifted = y * log2e + roundingShift;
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
        const D held = lanes::select (a > D {} + 9.5, D {} + 9.5, a);
        const D m = expMinusOneOfDouble (held * -2.0);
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
    return static_cast<float> (detail::expOfDouble (static_cast<double> (x) * 2.302585092994045684));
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
    constexpr double exponent = static_cast<double> (2.6f);
    return static_cast<float> (detail::expOfDouble (detail::logOfDouble (static_cast<double> (x)) * exponent));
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
    constexpr double exponent = static_cast<double> (2.6f);
    return inDoubleLanes (x, [] (lanes::Double2 d) { return detail::expOfDouble (detail::logOfDouble (d) * exponent); });
}

inline lanes::Float4 ldrPowerOfPair (lanes::Float4 x)
{
    constexpr double exponent = static_cast<double> (2.6f);
    const auto pair = detail::expOfDouble (detail::logOfDouble (lanes::lowHalf (x)) * exponent);
    return lanes::joinHalves (pair, pair);
}

inline lanes::Float4 log10 (lanes::Float4 x)
{
    const auto logarithm = inDoubleLanes (x, [] (lanes::Double2 d) { return detail::logOfDouble (d) * 0.43429448190325182765; });
    return detail::log10WithEdges (x, logarithm);
}

inline lanes::Float4 exp10 (lanes::Float4 x)
{
    return inDoubleLanes (x, [] (lanes::Double2 d) { return detail::expOfDouble (d * 2.302585092994045684); });
}
} // namespace VESK_LANES_TARGET
} // namespace schematic::maths
