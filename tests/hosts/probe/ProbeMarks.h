#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

// The host's side of the call probe (CallProbe.cpp): marks around each call into the plug-in,
// found at run time, so a host without the probe preloaded runs exactly as before.
namespace probe
{
// Regions a host may mark; a call may sit inside more than one (the framework host's block
// around the plug-in's own process call).
enum Region
{
    pluginCall = 0,
    hostBlock = 1,
};

struct Marks
{
    using Mark = void (*) (int);
    using Report = int (*) (char*, size_t);

    Mark enterMark = reinterpret_cast<Mark> (dlsym (RTLD_DEFAULT, "vesk_probe_enter"));
    Mark leaveMark = reinterpret_cast<Mark> (dlsym (RTLD_DEFAULT, "vesk_probe_leave"));
    Report reportFunction = reinterpret_cast<Report> (dlsym (RTLD_DEFAULT, "vesk_probe_report"));

    bool present() const { return enterMark != nullptr && leaveMark != nullptr && reportFunction != nullptr; }

    void enter (Region region) const
    {
        if (enterMark != nullptr)
            enterMark (region);
    }

    void leave (Region region) const
    {
        if (leaveMark != nullptr)
            leaveMark (region);
    }

    // The probe's totals as text, or empty without the probe. Call it outside any region.
    std::string report() const
    {
        if (reportFunction == nullptr)
            return {};
        std::vector<char> text (static_cast<size_t> (reportFunction (nullptr, 0)) + 1, 0);
        reportFunction (text.data(), text.size());
        return text.data();
    }
};

// Found once; the lookup itself is not for an audio thread.
inline const Marks& marks()
{
    static const Marks found;
    return found;
}

// Marks one call for as long as it lives.
class ScopedCall
{
public:
    ScopedCall (const Marks& m, Region r) : probeMarks (m), region (r) { probeMarks.enter (region); }
    ~ScopedCall() { probeMarks.leave (region); }
    ScopedCall (const ScopedCall&) = delete;
    ScopedCall& operator= (const ScopedCall&) = delete;

private:
    const Marks& probeMarks;
    Region region;
};
} // namespace probe
