#include "StandaloneVersion.h"
#include "ProductVersion.h"

#include <JuceHeader.h>

#include <cstdio>
#include <cstdlib>

void answerStandaloneVersionRequest()
{
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return;

    const auto arguments = juce::StringArray::fromTokens (juce::JUCEApplicationBase::getCommandLineParameters(), true);

    if (! arguments.contains ("--version"))
        return;

    std::printf ("Vesk Q84D %s\n", productVersion());
    std::fflush (stdout);

    // The application is still starting: leaving through its shutdown would first build
    // the window and open the audio device that this request does without.
    std::_Exit (0);
}
