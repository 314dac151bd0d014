/*
 * Runs the built offline renderer as a child process and reads its WAV output back as reference
 * audio. Also pads a signal with silence so a host can be fed as many frames as a reference holds.
 */
#include "common/Renderer.h"

#include "common/BuiltArtefacts.h"

#include <algorithm>

namespace hosttest
{
bool renderReference (const RenderRequest& request, const std::string& inPath, const std::string& outPath,
                      Audio& result, std::string& error)
{
    const auto program = renderer();
    if (program.empty())
    {
        error = "this build has no offline renderer (vesk-q84d-render)";
        return false;
    }

    // Fixed options come first, then any preset, state and --set pairs in order, and
    // request.options last.
    std::vector<std::string> command { program, "--no-latency-compensation",
                                       "--in", inPath, "--out", outPath,
                                       "--block", std::to_string (request.blockLength) };
    if (! request.preset.empty())
        command.insert (command.end(), { "--preset", request.preset });
    if (! request.statePath.empty())
        command.insert (command.end(), { "--state", request.statePath });
    for (const auto& [id, text] : request.settings)
        command.insert (command.end(), { "--set", id + "=" + text });
    command.insert (command.end(), request.options.begin(), request.options.end());

    const auto run = runProcess (command, 300.0);
    if (! run.succeeded())
    {
        error = "the renderer " + run.describe();
        return false;
    }

    // result is filled only when the renderer succeeded and its output file reads back.
    return readWav (outPath, result, error);
}

Audio withSilenceAppended (const Audio& input, int frames)
{
    Audio padded = input;
    for (auto& channel : padded.channels)
        channel.resize ((size_t) std::max (frames, input.numFrames()), 0.0f);
    return padded;
}
} // namespace hosttest
