// What the LV2 editor tells its host through the parameter ports: every change made on the
// UI thread, in the port's units, and nothing the host did itself.

#include "formats/lv2/Lv2EditorPorts.h"
#include "persistence/FactoryPresets.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <thread>
#include <vector>

namespace
{
struct HostSide
{
    std::map<uint32_t, float> written;
    int writes = 0;
    std::vector<std::pair<uint32_t, bool>> touches;
};

class Lv2EditorPortsTest : public testing::Test
{
protected:
    VeskSchematicPluginAudioProcessor processor;
    HostSide host;
    Lv2EditorPorts ports { processor,
                           [this] (uint32_t port, float value) { host.written[port] = value; ++host.writes; },
                           [this] (uint32_t port, bool grabbed) { host.touches.emplace_back (port, grabbed); } };

    juce::RangedAudioParameter& parameter (ParameterIndex index) { return *processor.apvts.getParameter (describe (index).id); }
};

TEST_F (Lv2EditorPortsTest, aProgramChosenInTheEditorWritesEveryParameterPortInTheUsersUnits)
{
    processor.setCurrentProgram (24); // "Master Lift": 16x, output shown as -0.20 dB
    ASSERT_EQ (host.written.size(), (size_t) numParameters);

    const auto& program = factoryPresets[24];
    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        const auto port = lv2ports::parameterPort (row.index);
        const float expected = row.index == ParameterIndex::output ? -0.2f
                             : row.index == ParameterIndex::power ? 1.0f
                                                                 : factoryPresetValue (program, row.index);
        EXPECT_NEAR (host.written.at (port), expected, 1.0e-5f);
    }
    EXPECT_EQ (host.written.at (lv2ports::parameterPort (ParameterIndex::oversampling)), 4.0f);
}

TEST_F (Lv2EditorPortsTest, aDragIsATouchOfItsPortAndItsValues)
{
    auto& drive = parameter (ParameterIndex::drive);
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (0.25f);
    drive.setValueNotifyingHost (0.5f);
    drive.endChangeGesture();

    const auto port = lv2ports::parameterPort (ParameterIndex::drive);
    EXPECT_EQ (host.touches, (std::vector<std::pair<uint32_t, bool>> { { port, true }, { port, false } }));
    EXPECT_EQ (host.writes, 2);
    EXPECT_FLOAT_EQ (host.written.at (port), 0.5f);
}

TEST_F (Lv2EditorPortsTest, whatTheHostDidItselfIsNotWrittenBack)
{
    // The block applies a port the host moved, on the audio thread.
    std::thread audio ([this] { parameter (ParameterIndex::mix).setValueNotifyingHost (0.3f); });
    audio.join();
    EXPECT_EQ (host.writes, 0);

    // A port event: the parameter follows, in the port's units, and is not echoed.
    ports.portEvent (lv2ports::parameterPort (ParameterIndex::output), 6.0f);
    EXPECT_NEAR (parameter (ParameterIndex::output).convertFrom0to1 (parameter (ParameterIndex::output).getValue()),
                 6.0f - 9.98f, 1.0e-4f);
    ports.portEvent (lv2ports::parameterPort (ParameterIndex::oversampling), 0.0f);
    EXPECT_EQ (parameter (ParameterIndex::oversampling).getValue(), 0.0f);
    EXPECT_EQ (host.writes, 0);

    // Not a number, or not a parameter's port: nothing changes.
    const auto before = parameter (ParameterIndex::drive).getValue();
    ports.portEvent (lv2ports::parameterPort (ParameterIndex::drive), std::numeric_limits<float>::quiet_NaN());
    ports.portEvent (lv2ports::latency, 3.0f);
    EXPECT_EQ (parameter (ParameterIndex::drive).getValue(), before);
    EXPECT_EQ (host.writes, 0);
}
} // namespace
