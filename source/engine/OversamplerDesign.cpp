#include "engine/OversamplerDesign.h"

#include <JuceHeader.h>

#include <cmath>

namespace oversamplerDesign
{
namespace
{
    // The first coefficient of each first-order allpass section, in the order the
    // framework's 2x stage keeps them: the direct branch, then the delayed one without
    // its leading unit delay.
    void sectionsOf (float transitionWidth, float stopbandDb, std::vector<float>& direct, std::vector<float>& delayed)
    {
        const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
        direct.clear();
        delayed.clear();
        for (int i = 0; i < structure.directPath.size(); ++i)
            direct.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
        for (int i = 1; i < structure.delayedPath.size(); ++i)
            delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    }

    // The fractional delay that makes the latency whole, and its Thiran coefficient, in
    // the framework's float arithmetic (its delay line of at most 8 samples).
    float fractionalDelayFor (float uncompensatedLatency)
    {
        auto fractionalDelay = 1.0f - (uncompensatedLatency - std::floor (uncompensatedLatency));
        if (fractionalDelay == 1.0f)
            fractionalDelay = 0.0f;
        else if (fractionalDelay < 0.618f)
            fractionalDelay += 1.0f;
        return fractionalDelay;
    }

    // The delay always ends up between 0.618 and 1.618 samples: no whole samples before
    // the interpolation.
    float thiranAlphaFor (float fractionalDelay)
    {
        const auto delay = juce::jlimit (0.0f, 8.0f, fractionalDelay);
        auto delayInt = static_cast<int> (std::floor (delay));
        auto delayFrac = delay - static_cast<float> (delayInt);
        if (delayFrac < 0.618f && delayInt >= 1)
        {
            delayFrac++;
            delayInt--;
        }
        jassert (delayInt == 0);
        return (1 - delayFrac) / (1 + delayFrac);
    }
} // namespace

schematic::OversamplerDesign halfBandAtMaximumQuality (int numStages)
{
    schematic::OversamplerDesign design;
    if (numStages <= 0)
        return design;

    // The stage settings the framework's constructor derives for maximum quality: the
    // first stage at half the transition widths, each further one 10 dB more relaxed.
    for (int n = 0; n < numStages; ++n)
    {
        const float widthUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const float widthDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
        schematic::HalfBandStage stage;
        sectionsOf (widthUp, -90.0f + 10.0f * static_cast<float> (n), stage.upDirect, stage.upDelayed);
        sectionsOf (widthDown, -75.0f + 10.0f * static_cast<float> (n), stage.downDirect, stage.downDelayed);
        design.stages.push_back (std::move (stage));
    }

    // The filters' own delay, as the framework works it out from their phase.
    const juce::dsp::Oversampling<float> filtersAlone (1, static_cast<size_t> (numStages),
                                                       juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    const float uncompensated = filtersAlone.getLatencyInSamples();
    const float fractionalDelay = fractionalDelayFor (uncompensated);

    design.hasFractionalDelay = fractionalDelay > 0.0f;
    design.fractionalDelayAlpha = design.hasFractionalDelay ? thiranAlphaFor (fractionalDelay) : 0.0f;
    design.latencyInSamples = uncompensated + fractionalDelay;
    return design;
}
} // namespace oversamplerDesign
