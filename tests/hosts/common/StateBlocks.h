#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Plug-in state blocks as hosts hand them around: the plain block the renderer saves (and a
// VST3 or CLAP host stores), and the text the LV2 state keeps it as.
namespace hosttest
{
// The block the offline renderer saves after a short render of silence at these settings
// (parameter ID and the text a user types), with any further renderer options before the
// save, e.g. { "--render-oversampling", "16x" }. False with a reason when the renderer fails.
bool saveRendererState (const std::vector<std::pair<std::string, std::string>>& settings,
                        const std::vector<std::string>& options,
                        const std::string& folder,
                        std::vector<uint8_t>& block,
                        std::string& error);

bool readBytes (const std::string& path, std::vector<uint8_t>& bytes);

// The framework's text form of a memory block, as the LV2 state's StateString holds it: the
// size in decimal, a dot, then six bits a character from the first byte's lowest bit on.
std::string blockAsText (const std::vector<uint8_t>& block);

// An LV2 state file (Turtle) holding the block under the plug-in's StateString key and no
// port values, as a host keeps a session's plug-in.
std::string lv2StateFile (const std::string& subjectUri, const std::string& pluginUri, const std::vector<uint8_t>& block);
} // namespace hosttest
