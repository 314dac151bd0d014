#pragma once

#include <JuceHeader.h>

// A stand-alone build launched with --render-preview=PATH renders its editor to a PNG file
// at PATH 450 ms after opening and then quits. In a plug-in host there is no command line,
// so nothing happens.

// The file named by the first argument that starts with "--render-preview=", read from the
// argument array (argv), never from a re-joined command line, so a path with spaces stays
// whole. The path may carry one pair of quotes of its own, or the whole argument may be
// quoted. The empty file when there is no such argument, no path, or a path that cannot be
// read unambiguously: a stray quote, or a next argument that looks like the rest of a path
// the shell split at a space.
juce::File previewFileFromArguments (const juce::StringArray& arguments);

// Writes a snapshot of the component at one image pixel per component pixel as PNG,
// replacing any earlier file. Returns whether the file was written.
bool writeComponentSnapshot (juce::Component& component, const juce::File& file);

void maybeRenderStandalonePreview (juce::Component& editor);
