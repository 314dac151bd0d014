/*
 * Measures tones in rendered audio and produces test sines. fitTone accumulates the sums of a
 * least-squares fit and solves them for amplitude and residual. amplitudeSpectrumDb windows one
 * block, transforms it, and scales each bin to dB through amplitudeToDb. writeSine carries its
 * phase across calls.
 */
#include "SignalAnalysis.h"

#include <cmath>

namespace analyze
{
ToneFit fitTone (const float* samples, int length, double frequency, double sampleRate)
{
    // Normal equations of y ≈ a cos + b sin + c, solved by Cramer's rule in double precision.
    double cc = 0, ss = 0, cs = 0, c1 = 0, s1 = 0, yc = 0, ys = 0, y1 = 0, yy = 0;
    // The phase advance per sample, in radians.
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    for (int i = 0; i < length; ++i)
    {
        const double c = std::cos (step * i), s = std::sin (step * i), y = samples[i];
        cc += c * c;
        ss += s * s;
        cs += c * s;
        c1 += c;
        s1 += s;
        yc += y * c;
        ys += y * s;
        y1 += y;
        yy += y * y;
    }
    const double n = length;
    const auto det3 = [] (double a, double b, double c, double d, double e, double f, double g, double h, double k)
    { return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g); };

    // This determinant is zero when the columns are degenerate. At frequency 0 or at half the
    // sample rate, every sine term is 0, so the call returns a zero amplitude.
    const double det = det3 (cc, cs, c1, cs, ss, s1, c1, s1, n);
    ToneFit fit;
    if (length < 3 || std::abs (det) < 1e-12)
        return fit;

    const double a = det3 (yc, cs, c1, ys, ss, s1, y1, s1, n) / det;
    const double b = det3 (cc, yc, c1, cs, ys, s1, c1, y1, n) / det;
    const double c = det3 (cc, cs, yc, cs, ss, ys, c1, s1, y1) / det;
    // Amplitude of a·cos + b·sin. The constant c, the DC offset, is not reported.
    fit.amplitude = std::hypot (a, b);
    // For a least-squares fit the residual energy is the total minus the fitted part.
    const double residual = yy - (a * yc + b * ys + c * y1);
    // Clamped because rounding can leave a slightly negative residual.
    fit.residualRms = std::sqrt (std::max (0.0, residual) / n);
    return fit;
}

double amplitudeToDb (double amplitude, double floorDb)
{
    // 0.5 gives about -6.02 dB; zero or negative amplitudes give floorDb.
    return amplitude > 0.0 ? std::max (floorDb, 20.0 * std::log10 (amplitude)) : floorDb;
}

std::vector<float> amplitudeSpectrumDb (const float* samples, int fftOrder)
{
    const int size = 1 << fftOrder;
    juce::dsp::FFT fft (fftOrder);
    std::vector<float> data ((size_t) size * 2, 0.0f);

    double windowSum = 0.0;
    for (int i = 0; i < size; ++i)
    {
        const double x = juce::MathConstants<double>::twoPi * i / size;
        // windowSum is the window's coherent gain times size, which the scaling below divides out.
        const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        windowSum += w;
        data[(size_t) i] = static_cast<float> (samples[i] * w);
    }
    // With the second argument true, only the non-negative frequencies are computed; their
    // magnitudes end up at the front of data.
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    // A sine of amplitude A on a bin gives A × windowSum / 2 there.
    std::vector<float> spectrum ((size_t) size / 2 + 1);
    for (size_t k = 0; k < spectrum.size(); ++k)
        spectrum[k] = static_cast<float> (amplitudeToDb (2.0 * data[k] / windowSum));
    return spectrum;
}

void writeSine (float* target, int length, double frequency, double sampleRate, double amplitude, double& phase)
{
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    for (int i = 0; i < length; ++i)
    {
        target[i] = static_cast<float> (amplitude * std::sin (phase));
        // Wrapping keeps the phase small so its precision holds over long runs; the caller's phase
        // carries over into the next call.
        phase = std::fmod (phase + step, juce::MathConstants<double>::twoPi);
    }
}
} // namespace analyze
