#pragma once

#include <JuceHeader.h>

#include <vector>

// Reading tones out of rendered audio: sine fits for levels, and windowed spectra.
namespace analyze
{
// The amplitude of one sinusoid of a known frequency in samples [start, start + length),
// found by a least-squares fit of a cosine, a sine and a constant, so that the window
// need not hold whole cycles.
struct ToneFit
{
    double amplitude = 0.0;
    double residualRms = 0.0; // what is left after the tone and the constant are removed
};

ToneFit fitTone (const float* samples, int length, double frequency, double sampleRate);

// Peak amplitude of a sine to dB relative to full scale (a full-scale sine reads 0 dB);
// silence reads `floorDb`.
double amplitudeToDb (double amplitude, double floorDb = -200.0);

// The magnitude spectrum of the last `fftOrder`-sized stretch of samples, windowed with a
// four-term Blackman-Harris window and scaled so that a sine on a bin reads its peak
// amplitude in dB. Bin k lies at k × sampleRate / size.
std::vector<float> amplitudeSpectrumDb (const float* samples, int fftOrder);

// A continuous-phase sine at a fixed amplitude.
void writeSine (float* target, int length, double frequency, double sampleRate, double amplitude, double& phase);
} // namespace analyze
