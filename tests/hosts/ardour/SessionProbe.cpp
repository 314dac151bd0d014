// Preloaded into Ardour's Lua session tool by the Ardour host test, which has no Lua call that
// tells whether the session is modified. Ardour 7.3 keeps that in a flag that only its own
// Session::set_dirty, set_clean and unset_dirty change (set_dirty does nothing while the
// session loads, which ends with set_clean). The probe wraps them; Plugin::state_changed,
// through which a plug-in's state change marks the session (an LV2's state:StateChanged, and
// also each patch:Set that Ardour itself sends to an LV2's property); LV2Plugin::set_property,
// where Ardour sends such a patch:Set; and Session::destroy, where it reports:
//
//   vesk-probe: modified by SYMBOL+OFFSET   the first mark after the session was last clean
//   vesk-probe: closing modified=0|1 plugin-state-changes=N host-property-sets=M
//
// The counts start when the session was last clean.
// The first line comes from the thread that marked the session, the audio thread included;
// the probe is a test's instrument, not part of a real-time path anyone listens to.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace
{
std::atomic<bool> everClean { false }, modified { false };
std::atomic<long> pluginStateChanges { 0 }, hostPropertySets { 0 };

template <typename Function>
Function original (const char* symbol)
{
    if (auto* function = dlsym (RTLD_NEXT, symbol))
        return reinterpret_cast<Function> (function);

    std::fprintf (stderr, "vesk-probe: %s not found\n", symbol);
    std::abort();
}

void say (const std::string& line)
{
    const auto text = "vesk-probe: " + line + "\n";
    [[maybe_unused]] const auto written = write (STDOUT_FILENO, text.data(), text.size());
}

std::string callerName (void* address)
{
    Dl_info info {};

    if (dladdr (address, &info) == 0 || info.dli_sname == nullptr)
        return "an unknown caller";

    char offset[32];
    std::snprintf (offset, sizeof (offset), "+0x%lx", (unsigned long) ((char*) address - (char*) info.dli_saddr));

    int status = 0;
    char* demangled = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
    std::free (demangled);
    return name + offset;
}

void markedClean()
{
    everClean = true;
    modified = false;
    pluginStateChanges = 0;
    hostPropertySets = 0;
}
} // namespace

// Ardour binds &Session::set_dirty into signals, and a pointer to a member function marks a
// virtual one by its lowest bit: the replacements are aligned so that bit stays clear.
extern "C"
{
// ARDOUR::Session::set_dirty()
__attribute__ ((visibility ("default"), aligned (16))) void _ZN6ARDOUR7Session9set_dirtyEv (void* session)
{
    static const auto next = original<void (*) (void*)> ("_ZN6ARDOUR7Session9set_dirtyEv");

    if (everClean && ! modified.exchange (true))
        say ("modified by " + callerName (__builtin_return_address (0)));

    next (session);
}

// ARDOUR::Session::set_clean()
__attribute__ ((visibility ("default"), aligned (16))) void _ZN6ARDOUR7Session9set_cleanEv (void* session)
{
    static const auto next = original<void (*) (void*)> ("_ZN6ARDOUR7Session9set_cleanEv");
    next (session);
    markedClean();
}

// ARDOUR::Session::unset_dirty(bool): clean again, once loading has ended.
__attribute__ ((visibility ("default"), aligned (16))) void _ZN6ARDOUR7Session11unset_dirtyEb (void* session, bool emitSignal)
{
    static const auto next = original<void (*) (void*, bool)> ("_ZN6ARDOUR7Session11unset_dirtyEb");
    next (session, emitSignal);

    if (everClean)
        markedClean();
}

// ARDOUR::Plugin::state_changed()
__attribute__ ((visibility ("default"), aligned (16))) void _ZN6ARDOUR6Plugin13state_changedEv (void* plugin)
{
    static const auto next = original<void (*) (void*)> ("_ZN6ARDOUR6Plugin13state_changedEv");
    ++pluginStateChanges;
    next (plugin);
}

// ARDOUR::LV2Plugin::set_property(unsigned int, ARDOUR::Variant const&)
__attribute__ ((visibility ("default"), aligned (16))) void _ZN6ARDOUR9LV2Plugin12set_propertyEjRKNS_7VariantE (void* plugin, unsigned int key, const void* value)
{
    static const auto next = original<void (*) (void*, unsigned int, const void*)> ("_ZN6ARDOUR9LV2Plugin12set_propertyEjRKNS_7VariantE");
    ++hostPropertySets;
    next (plugin, key, value);
}

// ARDOUR::Session::destroy(): the session closes; marks from here on are its teardown.
__attribute__ ((visibility ("default"), aligned (16))) void _ZN6ARDOUR7Session7destroyEv (void* session)
{
    static const auto next = original<void (*) (void*)> ("_ZN6ARDOUR7Session7destroyEv");
    say ("closing modified=" + std::to_string (modified ? 1 : 0)
         + " plugin-state-changes=" + std::to_string (pluginStateChanges.load())
         + " host-property-sets=" + std::to_string (hostPropertySets.load()));
    everClean = false;
    next (session);
}
}
