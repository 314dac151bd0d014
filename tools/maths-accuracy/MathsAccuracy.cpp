// Runs every single-precision input of each of the circuit's functions over its domain
// through the scalar and the four-lane form, checks that both give the same bits, and
// measures the error against the exact value in units in the last place of the result.
// The quick reference is the C library's double-precision function (within a few units
// of 2^-53, a hundred-millionth of a single-precision ulp); wherever that cannot settle
// the answer (within a millionth of an ulp of a rounding tie, or past 0.9 ulp) MPFR at 256
// bits decides. log10 is also checked to be monotonic.
//
//   vesk-maths-accuracy [--stride N] [--threads N] [--function NAME]
//
// Exits with 1 when any input is 1 ulp or more off, the two forms differ, or log10 falls.

#include "schematic/CircuitMaths.h"

#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
float floatFromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

std::uint32_t bitsOfFloat (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

struct Function
{
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> domains; // inclusive ranges of bit patterns
    float (*scalar) (float);
    schematic::lanes::Float4 (*vector) (schematic::lanes::Float4);
    double (*reference) (double);
    int (*exact) (mpfr_t, const mpfr_t, mpfr_rnd_t);
    bool checkMonotonic;
};

constexpr double ldrExponent = static_cast<double> (2.6f);

int mpfrLdrPower (mpfr_t result, const mpfr_t x, mpfr_rnd_t rounding)
{
    mpfr_t exponent;
    mpfr_init2 (exponent, 64);
    mpfr_set_flt (exponent, 2.6f, MPFR_RNDN);
    const int inexact = mpfr_pow (result, x, exponent, rounding);
    mpfr_clear (exponent);
    return inexact;
}

const std::vector<Function> functions = {
    { "tanh", { { 0x00000000u, 0x7f800000u }, { 0x80000000u, 0xff800000u } },
      [] (float x) { return schematic::maths::tanh (x); },
      [] (schematic::lanes::Float4 x) { return schematic::maths::tanh (x); },
      [] (double x) { return std::tanh (x); }, mpfr_tanh, false },
    // The circuit's exponentials are decays, e^x for x from -104 (where it rounds to 0) to 0.
    { "exp", { { 0x00000000u, 0x00000000u }, { 0x80000000u, 0xc2d00000u } },
      [] (float x) { return schematic::maths::exp (x); },
      [] (schematic::lanes::Float4 x) { return schematic::maths::exp (x); },
      [] (double x) { return std::exp (x); }, mpfr_exp, false },
    // Gains from decibels: 10^x for |x| up to 2, that is up to 40 dB either way.
    { "exp10", { { 0x00000000u, 0x40000000u }, { 0x80000000u, 0xc0000000u } },
      [] (float x) { return schematic::maths::exp10 (x); },
      [] (schematic::lanes::Float4 x) { return schematic::maths::exp10 (x); },
      [] (double x) { return std::pow (10.0, x); }, mpfr_exp10, false },
    // The meter's divider gains: every float in (0, 1].
    { "log10", { { 0x00000001u, 0x3f800000u } },
      [] (float x) { return schematic::maths::log10 (x); },
      [] (schematic::lanes::Float4 x) { return schematic::maths::log10 (x); },
      [] (double x) { return std::log10 (x); }, mpfr_log10, true },
    { "ldrPower", { { 0x00000000u, 0x3f800000u } },
      [] (float x) { return schematic::maths::ldrPower (x); },
      [] (schematic::lanes::Float4 x) { return schematic::maths::ldrPower (x); },
      [] (double x) { return std::pow (x, ldrExponent); }, mpfrLdrPower, false },
};

// The spacing of single-precision numbers at |y|, subnormals included.
long double ulpAt (long double y)
{
    y = std::fabs (y);
    if (y < static_cast<long double> (FLT_MIN))
        return std::ldexp (1.0L, -149);
    int exponent = 0;
    std::frexp (y, &exponent);
    return std::ldexp (1.0L, exponent - 24);
}

// The error in ulps computed by MPFR at 256 bits, for the cases the quick reference cannot
// settle. Never exactly 0.5 (no transcendental value of a float input is a tie), so the
// comparison with half an ulp is exact.
double exactErrorInUlps (const Function& function, float x, float actual, long double estimate)
{
    mpfr_t input, exact, error;
    mpfr_inits2 (256, input, exact, error, static_cast<mpfr_ptr> (nullptr));
    mpfr_set_flt (input, x, MPFR_RNDN);
    function.exact (exact, input, MPFR_RNDN);
    mpfr_set_flt (error, actual, MPFR_RNDN);
    mpfr_sub (error, error, exact, MPFR_RNDN);
    mpfr_abs (error, error, MPFR_RNDN);
    mpfr_div_d (error, error, static_cast<double> (ulpAt (estimate)), MPFR_RNDN);
    const int halfComparison = mpfr_cmp_d (error, 0.5);
    double ulps = mpfr_get_d (error, MPFR_RNDN);
    if (halfComparison > 0 && ulps <= 0.5)
        ulps = 0.5000001;
    if (halfComparison < 0 && ulps >= 0.5)
        ulps = 0.4999999;
    mpfr_clears (input, exact, error, static_cast<mpfr_ptr> (nullptr));
    return ulps;
}

struct Tally
{
    std::uint64_t inputs = 0;
    std::uint64_t notCorrectlyRounded = 0;
    std::uint64_t formsDiffer = 0;
    std::uint64_t falls = 0;
    double largestUlps = 0.0;
    float worstInput = 0.0f;

    void add (const Tally& other)
    {
        inputs += other.inputs;
        notCorrectlyRounded += other.notCorrectlyRounded;
        formsDiffer += other.formsDiffer;
        falls += other.falls;
        if (other.largestUlps > largestUlps)
        {
            largestUlps = other.largestUlps;
            worstInput = other.worstInput;
        }
    }
};

double errorInUlps (float actual, long double exact)
{
    if (std::isnan (exact))
        return std::isnan (actual) ? 0.0 : INFINITY;
    // Beyond the largest float by half an ulp or more the rounded value is infinite.
    const long double overflow = std::ldexp (2.0L - std::ldexp (1.0L, -24), 127);
    if (std::fabs (exact) >= overflow || std::isinf (actual))
        return (std::isinf (actual) && std::fabs (exact) >= overflow && std::signbit (actual) == std::signbit (exact))
                   ? 0.0
                   : INFINITY;
    return static_cast<double> (std::fabs (static_cast<long double> (actual) - exact) / ulpAt (exact));
}

// Inputs first, first + stride, ... up to last.
Tally checkRange (const Function& function, std::uint32_t first, std::uint32_t last, std::uint32_t stride)
{
    Tally tally;
    float previous = -INFINITY;
    const std::uint64_t count = (static_cast<std::uint64_t> (last) - first) / stride + 1;
    for (std::uint64_t index = 0; index < count; index += 4)
    {
        const int used = static_cast<int> (std::min<std::uint64_t> (4, count - index));
        schematic::lanes::Float4 inputs {};
        for (int lane = 0; lane < used; ++lane)
            inputs[lane] = floatFromBits (first + static_cast<std::uint32_t> ((index + static_cast<std::uint64_t> (lane)) * stride));
        const auto vectorResults = function.vector (inputs);

        for (int lane = 0; lane < used; ++lane)
        {
            const float x = inputs[lane];
            const float actual = function.scalar (x);
            ++tally.inputs;
            if (bitsOfFloat (actual) != bitsOfFloat (vectorResults[lane]))
                ++tally.formsDiffer;
            if (function.checkMonotonic && actual < previous)
                ++tally.falls;
            previous = actual;

            const long double exact = function.reference (static_cast<double> (x));
            double ulps = errorInUlps (actual, exact);
            if (std::fabs (ulps - 0.5) < 1.0e-6 || (ulps > 0.9 && std::isfinite (ulps)))
                ulps = exactErrorInUlps (function, x, actual, exact);
            if (ulps > 0.5)
                ++tally.notCorrectlyRounded;
            if (ulps > tally.largestUlps)
            {
                tally.largestUlps = ulps;
                tally.worstInput = x;
            }
        }
    }
    return tally;
}

Tally checkFunction (const Function& function, std::uint32_t stride, unsigned numThreads)
{
    Tally total;
    for (const auto& [first, last] : function.domains)
    {
        // Contiguous slices, one per thread, so that monotonicity holds across slices too
        // (checked at their seams below).
        std::vector<Tally> tallies (numThreads);
        std::vector<std::thread> threads;
        const std::uint64_t span = (static_cast<std::uint64_t> (last) - first) / stride + 1;
        std::vector<std::uint32_t> starts;
        for (unsigned t = 0; t < numThreads; ++t)
        {
            const auto begin = first + static_cast<std::uint32_t> (span * t / numThreads) * stride;
            const auto endIndex = span * (t + 1) / numThreads;
            if (endIndex == span * t / numThreads)
                continue;
            const auto end = first + static_cast<std::uint32_t> (endIndex - 1) * stride;
            starts.push_back (begin);
            threads.emplace_back ([&, t, begin, end] { tallies[t] = checkRange (function, begin, end, stride); });
        }
        for (auto& thread : threads)
            thread.join();
        for (const auto& tally : tallies)
            total.add (tally);
        if (function.checkMonotonic)
            for (const auto start : starts)
                if (start > first && function.scalar (floatFromBits (start)) < function.scalar (floatFromBits (start - stride)))
                    ++total.falls;
    }
    return total;
}
} // namespace

int main (int argc, char** argv)
{
    std::uint32_t stride = 1;
    unsigned numThreads = std::max (1u, std::thread::hardware_concurrency());
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--stride")
            stride = static_cast<std::uint32_t> (std::max (1L, std::strtol (argv[i + 1], nullptr, 10)));
        else if (option == "--threads")
            numThreads = static_cast<unsigned> (std::max (1L, std::strtol (argv[i + 1], nullptr, 10)));
        else if (option == "--function")
            only = argv[i + 1];
        else
        {
            std::fprintf (stderr, "usage: %s [--stride N] [--threads N] [--function NAME]\n", argv[0]);
            return 2;
        }
    }

    bool allGood = true;
    for (const auto& function : functions)
    {
        if (! only.empty() && only != function.name)
            continue;
        const auto tally = checkFunction (function, stride, numThreads);
        const bool good = tally.largestUlps < 1.0 && tally.formsDiffer == 0 && tally.falls == 0;
        allGood = allGood && good;
        std::printf ("%-9s inputs %11" PRIu64 "  largest error %.6f ulp (at %.9g)  not correctly rounded %" PRIu64
                     "  scalar/vector differ %" PRIu64 "%s  %s\n",
                     function.name, tally.inputs, tally.largestUlps, static_cast<double> (tally.worstInput),
                     tally.notCorrectlyRounded, tally.formsDiffer,
                     function.checkMonotonic ? (tally.falls == 0 ? "  monotonic" : "  NOT monotonic") : "",
                     good ? "ok" : "FAILED");
        std::fflush (stdout);
    }
    return allGood ? 0 : 1;
}
