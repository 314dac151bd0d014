#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__AVX2__)
    #include <immintrin.h>
#elif defined(__SSE2__)
    #include <emmintrin.h>
#endif

// Small fixed-width vectors through the compiler's vector extensions (GCC and Clang): SSE2
// on x86-64, NEON on ARM64, from one source, and eight floats or four doubles in files
// built for AVX2. Every operation is the lane-wise IEEE operation, so a lane computes
// exactly what the same scalar code computes.
//
// What a file built for AVX2 compiles from these headers lives in an inline namespace of
// its own: the linker keeps one copy of each inline function, and it must never give the
// baseline code a copy that uses AVX2.
#if defined(__AVX2__)
    #define VESK_LANES_TARGET avx2
#else
    #define VESK_LANES_TARGET baseline
#endif

namespace schematic::lanes
{
inline namespace VESK_LANES_TARGET
{
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = std::int32_t __attribute__ ((vector_size (16)));
using Double2 = double __attribute__ ((vector_size (16)));
using Int2 = std::int64_t __attribute__ ((vector_size (16)));

inline Float4 broadcast (float x) { return Float4 { x, x, x, x }; }

// Scalar and vector spellings of the few operations the arithmetic needs beyond + - * /.
// A cast between vector types of one size keeps the bits. The scalar ones let one template serve as both the scalar and the vector form.
inline std::int64_t bitsOf (double x)
{
    std::int64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline double fromBits (std::int64_t bits)
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

inline Int2 bitsOf (Double2 x) { return (Int2) x; }
inline Double2 fromBits (Int2 bits) { return (Double2) bits; }

inline double select (bool mask, double a, double b) { return mask ? a : b; }
inline std::int64_t select (bool mask, std::int64_t a, std::int64_t b) { return mask ? a : b; }
inline Double2 select (Int2 mask, Double2 a, Double2 b) { return fromBits ((mask & bitsOf (a)) | (~mask & bitsOf (b))); }
inline Int2 select (Int2 mask, Int2 a, Int2 b) { return (mask & a) | (~mask & b); }

inline float select (bool mask, float a, float b) { return mask ? a : b; }
inline Int4 select (Int4 mask, Int4 a, Int4 b) { return (mask & a) | (~mask & b); }
inline Float4 select (Int4 mask, Float4 a, Float4 b)
{
    const auto bits = (mask & (Int4) a) | (~mask & (Int4) b);
    return (Float4) bits;
}

#if defined(__AVX2__)
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = std::int32_t __attribute__ ((vector_size (32)));
using Double4 = double __attribute__ ((vector_size (32)));
using Long4 = std::int64_t __attribute__ ((vector_size (32)));

inline Long4 bitsOf (Double4 x) { return (Long4) x; }
inline Double4 fromBits (Long4 bits) { return (Double4) bits; }
inline Double4 select (Long4 mask, Double4 a, Double4 b) { return fromBits ((mask & bitsOf (a)) | (~mask & bitsOf (b))); }

inline Float8 select (Int8 mask, Float8 a, Float8 b)
{
    const auto bits = (mask & (Int8) a) | (~mask & (Int8) b);
    return (Float8) bits;
}

// Widening to double and rounding back to float, four lanes at a time. One conversion
// instruction each: GCC builds the generic form from halves that pass through memory, on
// the kernel's longest chain.
inline Double4 lowQuarter (Float8 x) { return (Double4) _mm256_cvtps_pd (_mm256_castps256_ps128 ((__m256) x)); }
inline Double4 highQuarter (Float8 x) { return (Double4) _mm256_cvtps_pd (_mm256_extractf128_ps ((__m256) x, 1)); }

inline Float8 joinQuarters (Double4 low, Double4 high)
{
    const __m128 l = _mm256_cvtpd_ps ((__m256d) low), h = _mm256_cvtpd_ps ((__m256d) high);
    return (Float8) _mm256_insertf128_ps (_mm256_castps128_ps256 (l), h, 1);
}
#endif

// Table entries by index, one per lane; every index must be within the table.
inline std::int64_t lookup (const std::int64_t* table, std::int64_t index) { return table[index]; }
inline Int2 lookup (const std::int64_t* table, Int2 index) { return Int2 { table[index[0]], table[index[1]] }; }

// The same selections as std::min, std::max and std::clamp on the scalar path.
template <typename F>
F minOf (F a, F b) { return select (b < a, b, a); }

template <typename F>
F maxOf (F a, F b) { return select (a < b, b, a); }

template <typename F>
F clampTo (F x, F low, F high) { return select (x < low, low, select (high < x, high, x)); }

inline float absOf (float x) { return std::fabs (x); }
inline Float4 absOf (Float4 x)
{
    const auto bits = (Int4) x & Int4 { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    return (Float4) bits;
}

// Eight lanes as two four-lane vectors, for processors without wider ones: each operation
// is the four-lane operation on both halves.
struct Int4x2
{
    Int4 low, high;
};

struct Float4x2
{
    Float4 low, high;
};

inline Float4x2 operator+ (Float4x2 a, Float4x2 b) { return { a.low + b.low, a.high + b.high }; }
inline Float4x2 operator- (Float4x2 a, Float4x2 b) { return { a.low - b.low, a.high - b.high }; }
inline Float4x2 operator* (Float4x2 a, Float4x2 b) { return { a.low * b.low, a.high * b.high }; }
inline Float4x2 operator/ (Float4x2 a, Float4x2 b) { return { a.low / b.low, a.high / b.high }; }
inline Float4x2 operator+ (float a, Float4x2 b) { return { a + b.low, a + b.high }; }
inline Float4x2 operator- (float a, Float4x2 b) { return { a - b.low, a - b.high }; }
inline Float4x2 operator* (float a, Float4x2 b) { return { a * b.low, a * b.high }; }
inline Float4x2 operator/ (float a, Float4x2 b) { return { a / b.low, a / b.high }; }
inline Float4x2 operator- (Float4x2 a) { return { -a.low, -a.high }; }
inline Int4x2 operator< (Float4x2 a, Float4x2 b) { return { a.low < b.low, a.high < b.high }; }
inline Float4x2 select (Int4x2 mask, Float4x2 a, Float4x2 b) { return { select (mask.low, a.low, b.low), select (mask.high, a.high, b.high) }; }

// On x86-64 the selections above are single instructions: minps (p, q) gives p < q ? p : q
// and maxps (p, q) gives p > q ? p : q, so with the operands in this order they return
// exactly what the selections return, signed zeros and NaNs included. The clamp's form
// needs low <= high (or either of them NaN), which every caller's limits are.
#if defined(__SSE2__)
inline Float4 minOf (Float4 a, Float4 b) { return (Float4) _mm_min_ps ((__m128) b, (__m128) a); }
inline Float4 maxOf (Float4 a, Float4 b) { return (Float4) _mm_max_ps ((__m128) b, (__m128) a); }
inline Float4 clampTo (Float4 x, Float4 low, Float4 high)
{
    return (Float4) _mm_max_ps ((__m128) low, _mm_min_ps ((__m128) high, (__m128) x));
}
inline Float4x2 clampTo (Float4x2 x, Float4x2 low, Float4x2 high)
{
    return { clampTo (x.low, low.low, high.low), clampTo (x.high, low.high, high.high) };
}
inline Double2 minOf (Double2 a, Double2 b) { return (Double2) _mm_min_pd ((__m128d) b, (__m128d) a); }
#endif

#if defined(__AVX2__)
inline Float8 minOf (Float8 a, Float8 b) { return (Float8) _mm256_min_ps ((__m256) b, (__m256) a); }
inline Double4 minOf (Double4 a, Double4 b) { return (Double4) _mm256_min_pd ((__m256d) b, (__m256d) a); }
inline Float8 maxOf (Float8 a, Float8 b) { return (Float8) _mm256_max_ps ((__m256) b, (__m256) a); }
inline Float8 clampTo (Float8 x, Float8 low, Float8 high)
{
    return (Float8) _mm256_max_ps ((__m256) low, _mm256_min_ps ((__m256) high, (__m256) x));
}
#endif

// One lane of a vector, read or written.
template <typename V>
float laneOf (const V& v, size_t lane) { return v[lane]; }
inline float laneOf (const Float4x2& v, size_t lane) { return lane < 4 ? v.low[lane] : v.high[lane - 4]; }

template <typename V>
void setLane (V& v, size_t lane, float value) { v[lane] = value; }
inline void setLane (Float4x2& v, size_t lane, float value)
{
    if (lane < 4)
        v.low[lane] = value;
    else
        v.high[lane - 4] = value;
}

// Widening to double and rounding back to float, half a vector at a time. On x86-64 one
// conversion instruction each, as for the quarters above.
#if defined(__SSE2__)
inline Double2 lowHalf (Float4 x) { return (Double2) _mm_cvtps_pd ((__m128) x); }
inline Double2 highHalf (Float4 x) { return (Double2) _mm_cvtps_pd (_mm_movehl_ps ((__m128) x, (__m128) x)); }

inline Float4 joinHalves (Double2 low, Double2 high)
{
    return (Float4) _mm_movelh_ps (_mm_cvtpd_ps ((__m128d) low), _mm_cvtpd_ps ((__m128d) high));
}
#else
inline Double2 lowHalf (Float4 x) { return __builtin_convertvector (__builtin_shufflevector (x, x, 0, 1), Double2); }
inline Double2 highHalf (Float4 x) { return __builtin_convertvector (__builtin_shufflevector (x, x, 2, 3), Double2); }

inline Float4 joinHalves (Double2 low, Double2 high)
{
    using Float2 = float __attribute__ ((vector_size (8)));
    const auto l = __builtin_convertvector (low, Float2);
    const auto h = __builtin_convertvector (high, Float2);
    return __builtin_shufflevector (l, h, 0, 1, 2, 3);
}
#endif

} // namespace VESK_LANES_TARGET
} // namespace schematic::lanes
