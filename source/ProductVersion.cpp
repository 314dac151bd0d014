/*
 * Hands out the version string that the JUCE plug-in build defines.
 */
#include "ProductVersion.h"

#include <JuceHeader.h>

const char* productVersion() { return JucePlugin_VersionString; }
