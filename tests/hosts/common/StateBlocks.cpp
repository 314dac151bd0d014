/*
 * Produces plug-in state blocks for the host tests. saveRendererState writes a short stereo
 * silence into the given folder, runs the renderer on it with the settings, options and a
 * state-save request, then loads the saved file through readBytes. blockAsText turns such a block
 * into text, and lv2StateFile embeds that text in a Turtle preset.
 */
#include "common/StateBlocks.h"

#include "common/BuiltArtefacts.h"
#include "common/Subprocess.h"
#include "common/WavFile.h"

#include <fstream>
#include <iterator>

namespace hosttest
{
bool readBytes (const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;
    // istreambuf_iterator skips no whitespace, so every byte is kept; an empty file yields an
    // empty vector and still returns true.
    bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    return true;
}

bool saveRendererState (const std::vector<std::pair<std::string, std::string>>& settings,
                        const std::vector<std::string>& options,
                        const std::string& folder,
                        std::vector<uint8_t>& block,
                        std::string& error)
{
    if (renderer().empty())
    {
        error = "this build has no offline renderer (vesk-q84d-render)";
        return false;
    }

    const auto silencePath = folder + "/state-silence.wav";
    Audio silence;
    // Two channels of 64 zero frames, just enough for the renderer to run before saving.
    silence.channels.assign (2, std::vector<float> (64, 0.0f));
    if (! writeWav (silencePath, silence, error))
        return false;

    const auto statePath = folder + "/saved.state";
    std::vector<std::string> command { renderer(), "--in", silencePath, "--out", folder + "/state-render.wav" };
    for (const auto& [id, text] : settings)
        command.insert (command.end(), { "--set", id + "=" + text });
    command.insert (command.end(), options.begin(), options.end());
    // The save request comes last, after every setting and option, so the saved state holds them.
    command.insert (command.end(), { "--save-state", statePath });

    const auto run = runProcess (command, 120.0);
    if (! run.succeeded())
    {
        error = "the renderer " + run.describe();
        return false;
    }
    // A state file that exists but is empty counts as a failure too.
    if (! readBytes (statePath, block) || block.empty())
    {
        error = "the renderer wrote no state to " + statePath;
        return false;
    }
    return true;
}

std::string blockAsText (const std::vector<uint8_t>& block)
{
    static constexpr char digits[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    std::string text = std::to_string (block.size()) + ".";
    // Rounds up to whole six-bit characters: 3 bytes are 24 bits, so (24+5)/6 = 4 characters; 1
    // byte is 8 bits, so (8+5)/6 = 2 characters.
    const size_t numChars = (block.size() * 8 + 5) / 6;
    for (size_t i = 0; i < numChars; ++i)
    {
        unsigned value = 0;
        for (unsigned bit = 0; bit < 6; ++bit)
        {
            const size_t position = i * 6 + bit;
            // Bits past the last byte read as zero, so a final partial character is zero-padded in
            // its high bits.
            if (position / 8 < block.size() && ((block[position / 8] >> (position % 8)) & 1u) != 0)
                value |= 1u << bit;
        }
        text += digits[value];
    }
    return text;
}

std::string lv2StateFile (const std::string& subjectUri, const std::string& pluginUri, const std::vector<uint8_t>& block)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<" + subjectUri + "> a pset:Preset ; lv2:appliesTo <" + pluginUri + "> ;\n"
           "    state:state [ <" + pluginUri + ":StateString> \"" + blockAsText (block) + "\" ] .\n";
}
} // namespace hosttest
