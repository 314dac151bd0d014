/*
 * Builds the shared render-factor fixture. The steps are: write a test signal to the folder, run
 * the offline renderer once at each factor, then save a renderer state at the playback factor
 * whose render option names the higher factor. latencyOfFactor maps an oversampling text to its
 * latency through the pluginfacts tables.
 */
#include "common/RenderFactorSession.h"

#include "common/PluginFacts.h"
#include "common/Renderer.h"
#include "common/StateBlocks.h"
#include "common/TestSignal.h"

#include <stdexcept>
#include <tuple>
#include <utility>

namespace hosttest
{
int latencyOfFactor (const std::string& factor)
{
    // This is a linear search. oversamplingTexts and latencySamples are read at the same index, so
    // the two tables must list factors in the same order.
    for (size_t choice = 0; choice < pluginfacts::oversamplingTexts.size(); ++choice)
        if (factor == pluginfacts::oversamplingTexts[choice])
            return pluginfacts::latencySamples[choice];
    throw std::invalid_argument ("no factor " + factor);
}

bool makeRenderFactorSession (const FactorCase& c, const TemporaryFolder& folder, double sampleRate, int blockLength,
                              RenderFactorSession& session, std::string& error)
{
    session.input = makeTestSignal (sampleRate, 0.5);
    if (! writeWav (folder.file ("in.wav"), session.input, error))
        return false;

    // Both renders share these settings, so oversampling is the only difference between played and
    // rendered.
    const std::vector<std::pair<std::string, std::string>> others { { "drive", "60%" }, { "opto", "50%" }, { "low", "3" } };
    auto atPlayback = others, atRender = others;
    atPlayback.emplace_back ("oversampling", c.playback);
    atRender.emplace_back ("oversampling", c.render);
    const std::vector<std::string> matching { "--match-level", c.matchLevel ? "on" : "off" };

    // Each tuple holds pointers to the settings, the output name and the destination. The first
    // renderer failure ends the loop with its error already set.
    for (auto [settings, name, result] : { std::tuple { &atPlayback, "played", &session.played },
                                           std::tuple { &atRender, "rendered", &session.rendered } })
    {
        RenderRequest request;
        request.settings = *settings;
        request.options = matching;
        request.blockLength = blockLength;
        if (! renderReference (request, folder.file ("in.wav"), folder.file (std::string (name) + ".wav"), *result, error))
            return false;
    }

    if (compareAudio (session.played, session.rendered).identical)
    {
        error = std::string ("the renderer renders ") + c.playback + " and " + c.render + " alike";
        return false;
    }

    // The state takes the playback settings plus the render factor and the same match-level choice
    // used for the references. The session thus matches the rendered audio only in offline mode.
    return saveRendererState (atPlayback, { "--render-oversampling", c.render, "--match-level", c.matchLevel ? "on" : "off" },
                              folder.path(), session.state, error);
}
} // namespace hosttest
