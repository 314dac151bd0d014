#pragma once

// Plain X11 access to the host's window around a plug-in's window, kept apart from the
// framework's headers (Xlib's macros clash with its names). Without X11 (macOS, or a build
// without the X11 headers) nothing is found and nothing is resized.
namespace vesk::x11
{
struct HostTopLevel
{
    unsigned long window = 0; // 0: none found
    int extraWidth = 0;       // what the host draws around the plug-in's window
    int extraHeight = 0;
    bool managed = false;     // a window manager has taken the window (it carries WM_STATE)
};

// The host's top-level window holding pluginWindow (the one the window manager manages, or
// the root's child without one), and how much larger than pluginWindow it is.
HostTopLevel findHostTopLevel (unsigned long pluginWindow);

// Asks for a new size of the top-level window, unless it has that size already; a window
// manager may adjust or refuse it. True when the window had the size already.
bool resizeTopLevel (unsigned long window, int width, int height);
} // namespace vesk::x11
