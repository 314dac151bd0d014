#pragma once

#include <JuceHeader.h>

// Replacing the files the plug-in keeps (user presets, editor size) so that a crash or a
// power cut at any moment leaves either the old file or the new one, never an empty or
// partly written one.
namespace durableFile
{
// Writes text (UTF-8, no byte-order mark) to a hidden temporary file in the target's folder,
// flushes it to the disk, renames it over the target and flushes the folder, so the rename
// itself survives a power cut. The temporary file never outlives the call. False when
// anything failed; the previous file is then unchanged.
bool replaceWithText (const juce::File& target, const juce::String& text);

// Creates the folder and any missing parents. Another program creating some of them at the
// same moment is no failure (the framework's creation stops at the first folder that came
// into being between its check and its own attempt). False when the folder still cannot be
// made.
bool createFolder (const juce::File& folder);
} // namespace durableFile
