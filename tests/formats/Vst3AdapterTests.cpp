#include "PluginProcessor.h"
#include "formats/vst3/Vst3Adapter.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

// The reports the VST3 adapter adds at the start of a block, seen as the framework's VST3
// wrapper sees them. The wrapper itself is driven through its real interfaces in
// tests/hosts/vst3.

namespace
{
// What a VST3 wrapper tells its host after each block: the last value it heard for each
// parameter. It does not hear the values the host itself sets, nor anything said while one is
// being set (the wrapper leaves its own changes out), as JUCE's VST3 wrapper does.
struct HostReport : juce::AudioProcessorListener
{
    std::map<int, float> lastHeard;
    int heardInBlock = 0;
    bool hostIsSetting = false;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (hostIsSetting)
            return;
        lastHeard[index] = value;
        ++heardInBlock;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

float rawValue (VeskSchematicPluginAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

struct Vst3Instance
{
    explicit Vst3Instance (bool attached)
    {
        if (attached)
            veskVst3::attach (processor);
        processor.prepareToPlay (48000.0, 64);
        processor.addListener (&report);
    }
    ~Vst3Instance() { processor.removeListener (&report); }

    void hostSets (const char* id, float normalised)
    {
        report.hostIsSetting = true;
        processor.apvts.getParameter (id)->setValueNotifyingHost (normalised);
        report.hostIsSetting = false;
    }

    void runBlock()
    {
        report.heardInBlock = 0;
        block.clear();
        processor.processBlock (block, midi);
    }

    VeskSchematicPluginAudioProcessor processor;
    HostReport report;
    juce::AudioBuffer<float> block { 2, 64 };
    juce::MidiBuffer midi;
};

int indexOf (VeskSchematicPluginAudioProcessor& processor, const char* id)
{
    return processor.apvts.getParameter (id)->getParameterIndex();
}
} // namespace

// The host chooses a program and, for the same block, sets the drive: the host's edit is
// what the plug-in plays and what the host hears last.
TEST (Vst3Adapter, anEditTheHostSendsForTheBlockOfAProgramChangeIsReportedLast)
{
    Vst3Instance vst3 (true);
    auto& processor = vst3.processor;

    processor.setCurrentProgram (7);
    vst3.hostSets ("drive", 0.5f);

    vst3.runBlock();
    EXPECT_EQ (vst3.report.heardInBlock, 1) << "only the edited parameter is reported again";
    EXPECT_FLOAT_EQ (vst3.report.lastHeard[indexOf (processor, "drive")], 0.5f);
    EXPECT_FLOAT_EQ (rawValue (processor, "drive"), 0.5f);
    EXPECT_FLOAT_EQ (rawValue (processor, "mix"), 0.78f);

    // Once said, it is not said again; a program without an edit adds nothing to its block.
    vst3.runBlock();
    processor.setCurrentProgram (7);
    vst3.runBlock();
    EXPECT_EQ (vst3.report.heardInBlock, 0);
}

// A value that is not a number leaves the parameter as it was, and the next block tells the
// host so, once; a host's ordinary value is not reported back to it.
TEST (Vst3Adapter, theNextBlockReportsTheValueThePlugInKeptInsteadOfABadOne)
{
    struct Case
    {
        const char* name;
        const char* id;
        float good;
        float bad;
    };
    const Case cases[] = {
        { "NaN drive", "drive", 0.3f, std::numeric_limits<float>::quiet_NaN() },
        { "infinite mix", "mix", 0.6f, std::numeric_limits<float>::infinity() },
        { "NaN power", "power", 1.0f, std::numeric_limits<float>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vst3Instance vst3 (true);
        vst3.hostSets (c.id, c.good);
        vst3.runBlock();
        EXPECT_EQ (vst3.report.heardInBlock, 0) << "the host's own value is not echoed";

        vst3.hostSets (c.id, c.bad);
        vst3.runBlock();
        EXPECT_EQ (vst3.report.heardInBlock, 1);
        const auto index = indexOf (vst3.processor, c.id);
        ASSERT_EQ (vst3.report.lastHeard.count (index), 1u);
        EXPECT_EQ (vst3.report.lastHeard[index], c.good);

        vst3.runBlock();
        EXPECT_EQ (vst3.report.heardInBlock, 0);
    }
}

// Only the VST3 wrapper needs these reports: an instance no format attached adds none.
TEST (Vst3Adapter, anInstanceWithoutTheAdapterAddsNoReports)
{
    Vst3Instance other (false);
    other.processor.setCurrentProgram (7);
    other.hostSets ("drive", 0.5f);
    other.hostSets ("mix", std::numeric_limits<float>::quiet_NaN());
    other.runBlock();
    EXPECT_EQ (other.report.heardInBlock, 0);
}
