#include "PluginProcessor.h"
#include "StandaloneVersion.h"
#include "formats/vst3/Vst3Adapter.h"

#include <memory>

// The framework's wrappers make the instance here, having set its format first. A format that
// needs more of the instance than the framework's processor gives connects it here; the
// project's own LV2 entry and the CLAP wrapper's hooks connect theirs themselves.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    answerStandaloneVersionRequest();
    auto processor = std::make_unique<VeskSchematicPluginAudioProcessor>();

    if (processor->wrapperType == juce::AudioProcessor::wrapperType_VST3)
        veskVst3::attach (*processor);

    return processor.release();
}
