#include "schematic/ChannelPair.h"

#include "schematic/Lanes.h"

#include <array>

namespace schematic
{
namespace
{
    using lanes::Float4;

    // Which scalar element each lane stands for. The core signal and everything after the
    // cells run as { left, right, left, right }; the cells as { low left, low right, mid
    // left, mid right } and { high left, high right, high left, high right }. Repeated
    // lanes compute the same values as their first copy, so writing every lane back stores
    // the right value.
    template <typename Element>
    using LaneElements = std::array<Element*, 4>;

    template <typename Element>
    Float4 gather (const LaneElements<Element>& elements, float Element::*member)
    {
        return Float4 { elements[0]->*member, elements[1]->*member, elements[2]->*member, elements[3]->*member };
    }

    template <typename Element>
    void scatter (const LaneElements<Element>& elements, float Element::*member, Float4 values)
    {
        for (size_t lane = 0; lane < 4; ++lane)
            elements[lane]->*member = values[lane];
    }

    struct HighPassLanes
    {
        Float4 coefficient, previousInput, previousOutput;

        explicit HighPassLanes (const LaneElements<HighPassRC>& e)
            : coefficient (gather (e, &HighPassRC::coefficient)),
              previousInput (gather (e, &HighPassRC::previousInput)),
              previousOutput (gather (e, &HighPassRC::previousOutput))
        {
        }

        void store (const LaneElements<HighPassRC>& e) const
        {
            scatter (e, &HighPassRC::previousInput, previousInput);
            scatter (e, &HighPassRC::previousOutput, previousOutput);
        }

        Float4 process (Float4 x)
        {
            const Float4 y = coefficient * ((previousOutput + x) - previousInput);
            previousInput = x;
            previousOutput = y;
            return y;
        }
    };

    struct LowPassLanes
    {
        Float4 coefficient, state;

        explicit LowPassLanes (const LaneElements<LowPassRC>& e)
            : coefficient (gather (e, &LowPassRC::coefficient)), state (gather (e, &LowPassRC::state))
        {
        }

        void store (const LaneElements<LowPassRC>& e) const { scatter (e, &LowPassRC::state, state); }

        Float4 process (Float4 x)
        {
            state = (1.0f - coefficient) * x + coefficient * state;
            return state;
        }
    };

    struct AmplifierLanes
    {
        Float4 railVolts, knee, slewPerSample, normaliser, state;

        explicit AmplifierLanes (const LaneElements<OpAmpStage>& e)
            : railVolts (gather (e, &OpAmpStage::railVolts)),
              knee (gather (e, &OpAmpStage::knee)),
              slewPerSample (gather (e, &OpAmpStage::slewPerSample)),
              normaliser (gather (e, &OpAmpStage::normaliser)),
              state (gather (e, &OpAmpStage::state))
        {
        }

        void store (const LaneElements<OpAmpStage>& e) const { scatter (e, &OpAmpStage::state, state); }

        // tanh(0) is 0 of the same sign, so the scalar stage's shortcut for 0 changes nothing.
        template <typename Tanh>
        Float4 process (Float4 target, Tanh tanh)
        {
            const Float4 step = lanes::clampTo (target - state, -slewPerSample, slewPerSample);
            const Float4 z = state + step;
            const Float4 shaped = knee * (z / railVolts);
            state = normaliser * (railVolts * tanh (shaped));
            return state;
        }
    };

    // The three filters and the amplifier of the tone cells in one set of lanes.
    struct ToneCellLanes
    {
        HighPassLanes highPass;
        LowPassLanes lowPass1, lowPass2;
        AmplifierLanes amplifier;
        Float4 gain, outputScale, ldrSensitivity;

        explicit ToneCellLanes (const LaneElements<ToneCell>& c)
            : highPass (elementsOf (c, &ToneCell::highPass)),
              lowPass1 (elementsOf (c, &ToneCell::lowPass1)),
              lowPass2 (elementsOf (c, &ToneCell::lowPass2)),
              amplifier (elementsOf (c, &ToneCell::amplifier)),
              gain (gather (c, &ToneCell::gain)),
              outputScale (gather (c, &ToneCell::outputScale)),
              ldrSensitivity (gather (c, &ToneCell::ldrSensitivity))
        {
        }

        void store (const LaneElements<ToneCell>& c) const
        {
            highPass.store (elementsOf (c, &ToneCell::highPass));
            lowPass1.store (elementsOf (c, &ToneCell::lowPass1));
            lowPass2.store (elementsOf (c, &ToneCell::lowPass2));
            amplifier.store (elementsOf (c, &ToneCell::amplifier));
        }

        template <typename Tanh>
        Float4 process (Float4 core, Float4 weight, Float4 cellDrive, Float4 light, Tanh tanh)
        {
            const Float4 q = lowPass1.process (highPass.process (core));
            const Float4 t = (((q * weight) * gain) * cellDrive) * (1.0f / (1.0f + ldrSensitivity * light));
            return outputScale * amplifier.process (lowPass2.process (t), tanh);
        }

        template <typename Outer, typename Element>
        static LaneElements<Element> elementsOf (const LaneElements<Outer>& outer, Element Outer::*member)
        {
            return { &(outer[0]->*member), &(outer[1]->*member), &(outer[2]->*member), &(outer[3]->*member) };
        }
    };

    template <typename Outer, typename Element>
    LaneElements<Element> elementsOf (const LaneElements<Outer>& outer, Element Outer::*member)
    {
        return ToneCellLanes::elementsOf (outer, member);
    }

    Float4 tanhOfPair (Float4 x) { return maths::tanhOfPair (x); }
    Float4 tanhOfAll (Float4 x) { return maths::tanh (x); }

    Float4 lowHalves (Float4 x) { return __builtin_shufflevector (x, x, 0, 1, 0, 1); }
    Float4 highHalves (Float4 x) { return __builtin_shufflevector (x, x, 2, 3, 2, 3); }
} // namespace

void processChannels (ChannelModel* const models[2], float* const samples[2], size_t numChannels, size_t numSamples,
                      const ChannelControls& controls, RunReadings& readings)
{
    ChannelModel& left = *models[0];
    ChannelModel& right = numChannels > 1 ? *models[1] : left;
    float* const leftSamples = samples[0];
    float* const rightSamples = numChannels > 1 ? samples[1] : samples[0];

    const LaneElements<ChannelModel> channels { &left, &right, &left, &right };
    const LaneElements<ToneCell> lowAndMid { &left.lowCell, &right.lowCell, &left.midCell, &right.midCell };
    const LaneElements<ToneCell> high { &left.highCell, &right.highCell, &left.highCell, &right.highCell };
    const LaneElements<OpticalCell> optical { &left.opticalCell, &right.opticalCell, &left.opticalCell, &right.opticalCell };

    HighPassLanes inputCoupling (elementsOf (channels, &ChannelModel::inputCoupling));
    HighPassLanes interstageCoupling (elementsOf (channels, &ChannelModel::interstageCoupling));
    HighPassLanes outputCoupling (elementsOf (channels, &ChannelModel::outputCoupling));
    LowPassLanes inputFilter (elementsOf (channels, &ChannelModel::inputFilter));
    LowPassLanes outputFilter (elementsOf (channels, &ChannelModel::outputFilter));
    AmplifierLanes inputAmp (elementsOf (channels, &ChannelModel::inputAmp));
    AmplifierLanes outputAmp (elementsOf (channels, &ChannelModel::outputAmp));
    ToneCellLanes lowMidCells (lowAndMid);
    ToneCellLanes highCells (high);

    Float4 lamp = gather (optical, &OpticalCell::lamp);
    Float4 ldr = gather (optical, &OpticalCell::ldr);
    Float4 gain = gather (optical, &OpticalCell::gain);
    Float4 resistance = gather (optical, &OpticalCell::resistance);
    const auto coefficient = [&] (OpticalCell::Coefficient which) {
        return Float4 { left.opticalCell.coefficients[which], right.opticalCell.coefficients[which],
                        left.opticalCell.coefficients[which], right.opticalCell.coefficients[which] };
    };
    const Float4 lampAttack = coefficient (OpticalCell::lampAttack);
    const Float4 lampRelease = coefficient (OpticalCell::lampRelease);
    const Float4 ldrRise = coefficient (OpticalCell::ldrRise);
    const Float4 ldrFall = coefficient (OpticalCell::ldrFall);

    const Float4 lowMidWeights { controls.lowWeight, controls.lowWeight, controls.midWeight, controls.midWeight };
    const Float4 highWeights = lanes::broadcast (controls.highWeight);
    const Float4 cellDrive = lanes::broadcast (controls.cellDrive);
    const Float4 zero {}, one = lanes::broadcast (1.0f);

    Float4 smallestGain = lanes::broadcast (readings.smallestGain);
    Float4 largestLight = lanes::broadcast (readings.largestLight);

    for (size_t i = 0; i < numSamples; ++i)
    {
        const Float4 x { leftSamples[i], rightSamples[i], leftSamples[i], rightSamples[i] };
        const Float4 h = interstageCoupling.process (inputCoupling.process (controls.inputGain * x));
        const Float4 p = inputFilter.process (h * controls.preDriveGain);
        const Float4 v = 0.125f * inputAmp.process (8.0f * p, tanhOfPair);

        // The cells see the light the LDR had after the previous sample.
        const Float4 lowMid = lowMidCells.process (v, lowMidWeights, cellDrive, ldr, tanhOfAll);
        const Float4 highs = highCells.process (v, highWeights, cellDrive, ldr, tanhOfPair);
        const Float4 lows = lowHalves (lowMid);
        const Float4 mids = highHalves (lowMid);

        const Float4 lampHeat = controls.lampDrive
                              * (0.22f * lanes::absOf (v) + 0.45f * lanes::absOf (lows) + 0.72f * lanes::absOf (mids)
                                 + 0.96f * lanes::absOf (highs));
        const Float4 lampK = lanes::select (lampHeat > lamp, lampAttack, lampRelease);
        lamp = lampK * lamp + (1.0f - lampK) * lampHeat;

        const Float4 lampLight = lanes::clampTo (lamp, zero, one);
        const Float4 ldrK = lanes::select (lampLight > ldr, ldrRise, ldrFall);
        ldr = ldrK * ldr + (1.0f - ldrK) * lampLight;

        const Float4 dark = 1.0f - lanes::clampTo (ldr, zero, one);
        resistance = OpticalCell::litResistance
                   + (OpticalCell::darkResistance - OpticalCell::litResistance) * maths::ldrPowerOfPair (dark);
        const Float4 ratio = resistance / (resistance + OpticalCell::seriesResistance);
        gain = 1.0f + controls.opticalDepth * (ratio - 1.0f);

        const Float4 sum = (((v + lows) + mids) + highs) * gain * controls.outputGain;
        const Float4 w = outputAmp.process (7.0f * outputFilter.process (sum), tanhOfPair) * 0.14285715f;
        const Float4 y = outputCoupling.process (w);

        smallestGain = lanes::minOf (smallestGain, gain);
        largestLight = lanes::maxOf (largestLight, ldr);
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];
    }

    inputCoupling.store (elementsOf (channels, &ChannelModel::inputCoupling));
    interstageCoupling.store (elementsOf (channels, &ChannelModel::interstageCoupling));
    outputCoupling.store (elementsOf (channels, &ChannelModel::outputCoupling));
    inputFilter.store (elementsOf (channels, &ChannelModel::inputFilter));
    outputFilter.store (elementsOf (channels, &ChannelModel::outputFilter));
    inputAmp.store (elementsOf (channels, &ChannelModel::inputAmp));
    outputAmp.store (elementsOf (channels, &ChannelModel::outputAmp));
    lowMidCells.store (lowAndMid);
    highCells.store (high);
    scatter (optical, &OpticalCell::lamp, lamp);
    scatter (optical, &OpticalCell::ldr, ldr);
    scatter (optical, &OpticalCell::gain, gain);
    scatter (optical, &OpticalCell::resistance, resistance);

    if (numSamples > 0)
    {
        left.lastGainReductionDb = gainReductionDbFor (left.opticalCell.gain);
        right.lastGainReductionDb = gainReductionDbFor (right.opticalCell.gain);
    }
    readings.smallestGain = lanes::minOf (smallestGain[0], smallestGain[1]);
    readings.largestLight = lanes::maxOf (largestLight[0], largestLight[1]);
}
} // namespace schematic
