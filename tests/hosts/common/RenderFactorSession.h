#pragma once

#include "common/Subprocess.h"
#include "common/WavFile.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The render-factor case every host's test plays: a session at one factor whose state says
// "When rendering" at a higher one, and what the offline renderer makes of it at each factor.
namespace hosttest
{
struct FactorCase
{
    const char* name;
    const char* playback; // the oversampling text, "4x"
    const char* render;
    bool matchLevel = false;
};

inline std::ostream& operator<< (std::ostream& os, const FactorCase& c) { return os << c.name; }

// The latency the plug-in reports at a factor ("4x"); throws for a text that is none.
int latencyOfFactor (const std::string& factor);

struct RenderFactorSession
{
    Audio input;    // written to the folder as in.wav
    Audio played;   // the renderer at the playback factor
    Audio rendered; // the renderer at the render factor
    std::vector<uint8_t> state; // the session: the playback factor, "When rendering" the render factor
};

// Drive 60 %, opto 50 %, low +3 dB, Match level as the case says, in blocks of blockLength.
// False with a reason when the renderer fails or the two factors render alike (the
// comparisons could not tell them apart).
bool makeRenderFactorSession (const FactorCase& c, const TemporaryFolder& folder, double sampleRate, int blockLength,
                              RenderFactorSession& session, std::string& error);
} // namespace hosttest
