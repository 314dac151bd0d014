#pragma once

#include "schematic/ChannelModel.h"
#include "schematic/ChannelPair.h"
#include "schematic/Lanes.h"

#include <array>

// The circuit's elements with one element per vector lane, for the kernels that run the
// channels side by side. Each lane does exactly the arithmetic of the scalar element it
// was gathered from; a lane may repeat another lane's element, and then computes the same
// values, so writing every lane back stores the right value.
namespace schematic::lanes
{
inline namespace VESK_LANES_TARGET
{
template <typename V>
constexpr size_t laneCount = sizeof (V) / sizeof (float);

template <typename Element, size_t N>
using LaneElements = std::array<Element*, N>;

template <typename V, typename Element, size_t N>
V gather (const LaneElements<Element, N>& elements, float Element::*member)
{
    V values {};
    for (size_t lane = 0; lane < N; ++lane)
        setLane (values, lane, elements[lane]->*member);
    return values;
}

template <typename V, typename Element, size_t N>
void scatter (const LaneElements<Element, N>& elements, float Element::*member, V values)
{
    for (size_t lane = 0; lane < N; ++lane)
        elements[lane]->*member = laneOf (values, lane);
}

template <typename Outer, typename Element, size_t N>
LaneElements<Element, N> elementsOf (const LaneElements<Outer, N>& outer, Element Outer::*member)
{
    LaneElements<Element, N> elements {};
    for (size_t lane = 0; lane < N; ++lane)
        elements[lane] = &(outer[lane]->*member);
    return elements;
}

template <typename V>
struct HighPassLanes
{
    static constexpr size_t N = laneCount<V>;
    V coefficient, previousInput, previousOutput;

    explicit HighPassLanes (const LaneElements<HighPassRC, N>& e)
        : coefficient (gather<V> (e, &HighPassRC::coefficient)),
          previousInput (gather<V> (e, &HighPassRC::previousInput)),
          previousOutput (gather<V> (e, &HighPassRC::previousOutput))
    {
    }

    void store (const LaneElements<HighPassRC, N>& e) const
    {
        scatter (e, &HighPassRC::previousInput, previousInput);
        scatter (e, &HighPassRC::previousOutput, previousOutput);
    }

    V process (V x)
    {
        const V y = coefficient * ((previousOutput + x) - previousInput);
        previousInput = x;
        previousOutput = y;
        return y;
    }
};

template <typename V>
struct LowPassLanes
{
    static constexpr size_t N = laneCount<V>;
    V coefficient, state;

    explicit LowPassLanes (const LaneElements<LowPassRC, N>& e)
        : coefficient (gather<V> (e, &LowPassRC::coefficient)), state (gather<V> (e, &LowPassRC::state))
    {
    }

    void store (const LaneElements<LowPassRC, N>& e) const { scatter (e, &LowPassRC::state, state); }

    V process (V x)
    {
        state = (1.0f - coefficient) * x + coefficient * state;
        return state;
    }
};

template <typename V>
struct AmplifierLanes
{
    static constexpr size_t N = laneCount<V>;
    V railVolts, knee, slewPerSample, normaliser, state;

    explicit AmplifierLanes (const LaneElements<OpAmpStage, N>& e)
        : railVolts (gather<V> (e, &OpAmpStage::railVolts)),
          knee (gather<V> (e, &OpAmpStage::knee)),
          slewPerSample (gather<V> (e, &OpAmpStage::slewPerSample)),
          normaliser (gather<V> (e, &OpAmpStage::normaliser)),
          state (gather<V> (e, &OpAmpStage::state))
    {
    }

    void store (const LaneElements<OpAmpStage, N>& e) const { scatter (e, &OpAmpStage::state, state); }

    // tanh(0) is 0 of the same sign, so the scalar stage's shortcut for 0 changes nothing.
    template <typename Tanh>
    V process (V target, Tanh tanh)
    {
        const V z = state + (target - state);
        const V shaped = knee * (z / railVolts);
        const V unlimited = normaliser * (railVolts * tanh (shaped));
        state = clampTo (unlimited, state - slewPerSample, state + slewPerSample);
        return state;
    }
};

// The three filters of the tone cells, up to the amplifier's input, and the constants
// around them.
template <typename V>
struct ToneCellFilterLanes
{
    static constexpr size_t N = laneCount<V>;
    HighPassLanes<V> highPass;
    LowPassLanes<V> lowPass1, lowPass2;
    V gain, outputScale, ldrSensitivity;

    explicit ToneCellFilterLanes (const LaneElements<ToneCell, N>& c)
        : highPass (elementsOf (c, &ToneCell::highPass)),
          lowPass1 (elementsOf (c, &ToneCell::lowPass1)),
          lowPass2 (elementsOf (c, &ToneCell::lowPass2)),
          gain (gather<V> (c, &ToneCell::gain)),
          outputScale (gather<V> (c, &ToneCell::outputScale)),
          ldrSensitivity (gather<V> (c, &ToneCell::ldrSensitivity))
    {
    }

    void store (const LaneElements<ToneCell, N>& c) const
    {
        highPass.store (elementsOf (c, &ToneCell::highPass));
        lowPass1.store (elementsOf (c, &ToneCell::lowPass1));
        lowPass2.store (elementsOf (c, &ToneCell::lowPass2));
    }

    // The amplifier's input for the core signal, the band weight and the previous light.
    V amplifierInput (V core, V weight, V cellDrive, V light)
    {
        const V q = lowPass1.process (highPass.process (core));
        const V t = (((q * weight) * gain) * cellDrive) * (1.0f / (1.0f + ldrSensitivity * light));
        return lowPass2.process (t);
    }
};

// The stages of the two channels outside the tone cells run as { left, right, left, right }.
using ChannelElements = LaneElements<ChannelModel, 4>;

inline Float4 tanhOfPair (Float4 x) { return maths::tanhOfPair (x); }

// Coupling, filter and amplifier in front of the cells: the core signal.
struct InputStageLanes
{
    HighPassLanes<Float4> inputCoupling, interstageCoupling;
    LowPassLanes<Float4> inputFilter;
    AmplifierLanes<Float4> amplifier;

    explicit InputStageLanes (const ChannelElements& channels)
        : inputCoupling (elementsOf (channels, &ChannelModel::inputCoupling)),
          interstageCoupling (elementsOf (channels, &ChannelModel::interstageCoupling)),
          inputFilter (elementsOf (channels, &ChannelModel::inputFilter)),
          amplifier (elementsOf (channels, &ChannelModel::inputAmp))
    {
    }

    void storeFilters (const ChannelElements& channels) const
    {
        inputCoupling.store (elementsOf (channels, &ChannelModel::inputCoupling));
        interstageCoupling.store (elementsOf (channels, &ChannelModel::interstageCoupling));
        inputFilter.store (elementsOf (channels, &ChannelModel::inputFilter));
    }

    void store (const ChannelElements& channels) const
    {
        storeFilters (channels);
        amplifier.store (elementsOf (channels, &ChannelModel::inputAmp));
    }

    // The amplifier's input for the input sample.
    Float4 amplifierInput (Float4 x, const ChannelControls& controls)
    {
        const Float4 h = interstageCoupling.process (inputCoupling.process (controls.inputGain * x));
        return 8.0f * inputFilter.process (h * controls.preDriveGain);
    }

    // The core signal for the amplifier's output.
    static Float4 core (Float4 amplified) { return 0.125f * amplified; }

    Float4 process (Float4 x, const ChannelControls& controls)
    {
        return core (amplifier.process (amplifierInput (x, controls), tanhOfPair));
    }
};

// The lamp, the LDR and the divider: the divider gain after each sample, and the
// smallest gain and largest light since the run began.
struct OpticalCellLanes
{
    Float4 lamp, ldr, gain, resistance;
    Float4 lampAttack, lampRelease, ldrRise, ldrFall;
    Int4 stepInterval, stepPhase;
    Float4 smallestGain, largestLight;

    OpticalCellLanes (const ChannelElements& channels, const RunReadings& readings)
        : OpticalCellLanes (elementsOf (channels, &ChannelModel::opticalCell), readings)
    {
    }

    OpticalCellLanes (const LaneElements<OpticalCell, 4>& cells, const RunReadings& readings)
        : lamp (gather<Float4> (cells, &OpticalCell::lamp)),
          ldr (gather<Float4> (cells, &OpticalCell::ldr)),
          gain (gather<Float4> (cells, &OpticalCell::gain)),
          resistance (gather<Float4> (cells, &OpticalCell::resistance)),
          lampAttack (coefficient (cells, OpticalCell::lampAttack)),
          lampRelease (coefficient (cells, OpticalCell::lampRelease)),
          ldrRise (coefficient (cells, OpticalCell::ldrRise)),
          ldrFall (coefficient (cells, OpticalCell::ldrFall)),
          stepInterval (counts (cells, &OpticalCell::stepInterval)),
          stepPhase (counts (cells, &OpticalCell::stepPhase)),
          smallestGain (broadcast (readings.smallestGain)),
          largestLight (broadcast (readings.largestLight))
    {
    }

    static Float4 coefficient (const LaneElements<OpticalCell, 4>& cells, OpticalCell::Coefficient which)
    {
        Float4 values {};
        for (size_t lane = 0; lane < 4; ++lane)
            values[lane] = cells[lane]->coefficients[which];
        return values;
    }

    static Int4 counts (const LaneElements<OpticalCell, 4>& cells, int OpticalCell::*member)
    {
        Int4 values {};
        for (size_t lane = 0; lane < 4; ++lane)
            values[lane] = cells[lane]->*member;
        return values;
    }

    void store (const ChannelElements& channels, RunReadings& readings) const
    {
        const auto cells = elementsOf (channels, &ChannelModel::opticalCell);
        scatter (cells, &OpticalCell::lamp, lamp);
        scatter (cells, &OpticalCell::ldr, ldr);
        for (size_t lane = 0; lane < 4; ++lane)
            cells[lane]->stepPhase = stepPhase[lane];
        scatter (cells, &OpticalCell::gain, gain);
        scatter (cells, &OpticalCell::resistance, resistance);
        readings.smallestGain = minOf (smallestGain[0], smallestGain[1]);
        readings.largestLight = maxOf (largestLight[0], largestLight[1]);
    }

    // The lamp heats with the core and the three cells' outputs; the LDR follows it. Both
    // move only on the samples they step on.
    void updateLight (Float4 v, Float4 lows, Float4 mids, Float4 highs, const ChannelControls& controls)
    {
        const Float4 zero {}, one = broadcast (1.0f);
        const Float4 lampHeat = controls.lampDrive
                              * (0.22f * absOf (v) + 0.45f * absOf (lows) + 0.72f * absOf (mids) + 0.96f * absOf (highs));
        const Float4 lampK = select (lampHeat > lamp, lampAttack, lampRelease);
        const Float4 steppedLamp = lampK * lamp + (1.0f - lampK) * lampHeat;

        const Float4 lampLight = clampTo (steppedLamp, zero, one);
        const Float4 ldrK = select (lampLight > ldr, ldrRise, ldrFall);
        const Float4 steppedLdr = ldrK * ldr + (1.0f - ldrK) * lampLight;

        const Int4 steps = stepPhase == 0;
        lamp = select (steps, steppedLamp, lamp);
        ldr = select (steps, steppedLdr, ldr);
        stepPhase += 1;
        stepPhase = select (stepPhase == stepInterval, Int4 {}, stepPhase);
        largestLight = maxOf (largestLight, ldr);
    }

    // The LDR's resistance and the divider's gain for the present light.
    void updateGain (const ChannelControls& controls)
    {
        const Float4 zero {}, one = broadcast (1.0f);
        const Float4 dark = 1.0f - clampTo (ldr, zero, one);
        resistance = OpticalCell::litResistance
                   + (OpticalCell::darkResistance - OpticalCell::litResistance) * maths::ldrPowerOfPair (dark);
        const Float4 ratio = resistance / (resistance + OpticalCell::seriesResistance);
        gain = 1.0f + controls.opticalDepth * (ratio - 1.0f);
        smallestGain = minOf (smallestGain, gain);
    }
};

// The output filter, amplifier and coupling after the divider, in two steps so that a
// kernel can run the amplifier in lanes of its own.
struct OutputStageLanes
{
    LowPassLanes<Float4> outputFilter;
    HighPassLanes<Float4> outputCoupling;

    explicit OutputStageLanes (const ChannelElements& channels)
        : outputFilter (elementsOf (channels, &ChannelModel::outputFilter)),
          outputCoupling (elementsOf (channels, &ChannelModel::outputCoupling))
    {
    }

    void store (const ChannelElements& channels) const
    {
        outputFilter.store (elementsOf (channels, &ChannelModel::outputFilter));
        outputCoupling.store (elementsOf (channels, &ChannelModel::outputCoupling));
    }

    // The amplifier's input for the sum of core and cells.
    Float4 amplifierInput (Float4 v, Float4 lows, Float4 mids, Float4 highs, Float4 gain, const ChannelControls& controls)
    {
        const Float4 sum = (((v + lows) + mids) + highs) * gain * controls.outputGain;
        return 7.0f * outputFilter.process (sum);
    }

    // The output sample for the amplifier's output.
    Float4 output (Float4 amplified) { return outputCoupling.process (amplified * 0.14285715f); }
};
} // namespace VESK_LANES_TARGET
} // namespace schematic::lanes
