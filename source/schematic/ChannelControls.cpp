/*
 * Turns the user's control values into the gains and weights the channel model reads. Decibel
 * settings become linear gains. The drive is clamped to 0..1 and scales the pre-drive, cell and
 * lamp gains together.
 */
#include "schematic/ChannelControls.h"

#include "schematic/CircuitMaths.h"

#include <algorithm>

namespace schematic
{
float gainFromDecibels (float decibels)
{
    return maths::exp10 (0.05f * decibels);
}

ChannelControls makeChannelControls (const ControlValues& values)
{
    const float drive = std::clamp (values.drive, 0.0f, 1.0f);

    ChannelControls controls;
    controls.inputGain = gainFromDecibels (values.inputDb);
    // At zero drive these three gains are 1, 1 and 0.7. At full drive they are 2.9, 1.7 and 4.9.
    controls.preDriveGain = 1.0f + 1.9f * drive;
    controls.cellDrive = 1.0f + 0.7f * drive;
    controls.lampDrive = 0.7f + 4.2f * drive;
    // 0 dB leaves a band out of the sum; cuts subtract part of it.
    controls.lowWeight = gainFromDecibels (values.lowDb) - 1.0f;
    controls.midWeight = gainFromDecibels (values.presenceDb) - 1.0f;
    controls.highWeight = gainFromDecibels (values.airDb) - 1.0f;
    controls.outputGain = gainFromDecibels (values.outputDb);
    controls.opticalDepth = std::clamp (values.opto, 0.0f, 1.0f);
    return controls;
}
} // namespace schematic
