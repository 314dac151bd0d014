/*
 * Walks up the X11 window tree from a plug-in's window to the host's top-level window, measures
 * how much larger that window is, and asks for a new size of it. findHostTopLevel and
 * resizeTopLevel each open their own display connection through DisplayConnection, which closes it
 * when they return, so no connection is shared between calls. The search takes the outermost
 * ancestor carrying WM_STATE, otherwise the root's child. Without X11 both functions report
 * nothing found and nothing resized.
 */
#include "X11HostWindow.h"

#if VESK_HAS_X11
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>

namespace vesk::x11
{
namespace
{
struct DisplayConnection
{
    // XOpenDisplay with nullptr uses the DISPLAY environment variable; display stays null when no
    // server is reachable, which both callers check first.
    DisplayConnection() : display (XOpenDisplay (nullptr)) {}
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display;
};

bool hasProperty (Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;

    // Reads at most one unit without deleting; only whether the property exists matters, shown by
    // a returned type other than None.
    if (XGetWindowProperty (display, window, property, 0, 1, False, AnyPropertyType,
                            &type, &format, &items, &remaining, &data)
        != Success)
        return false;

    // Xlib allocates the returned data even for this one-unit read, so it is freed here.
    if (data != nullptr)
        XFree (data);

    return type != None;
}

bool sizeOf (Display* display, Window window, int& width, int& height)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;

    if (XGetGeometry (display, window, &root, &x, &y, &w, &h, &border, &depth) == 0)
        return false;

    width = (int) w;
    height = (int) h;
    return true;
}
} // namespace

HostTopLevel findHostTopLevel (unsigned long pluginWindow)
{
    DisplayConnection connection;
    auto* display = connection.display;
    if (display == nullptr || pluginWindow == 0)
        return {};

    // A managed client window carries WM_STATE; without a window manager the top level is the
    // root window's child.
    const Atom wmState = XInternAtom (display, "WM_STATE", True);
    Window current = pluginWindow, managed = 0, rootChild = 0;

    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, current, &root, &parent, &children, &count) == 0)
            return {};
        if (children != nullptr)
            XFree (children);

        // The plug-in's own window is skipped; as the walk goes upward and overwrites managed, the
        // outermost ancestor with WM_STATE wins.
        if (wmState != None && current != pluginWindow && hasProperty (display, current, wmState))
            managed = current;

        // A parent of 0 or the root ends the walk, leaving current as the root's child.
        if (parent == root || parent == 0)
        {
            rootChild = current;
            break;
        }
        current = parent;
    }

    HostTopLevel result;
    result.window = managed != 0 ? managed : rootChild;
    result.managed = managed != 0;
    // A plug-in window that is itself the top level has no host window around it, so nothing is
    // reported.
    if (result.window == pluginWindow)
        return {};

    int pluginWidth = 0, pluginHeight = 0, hostWidth = 0, hostHeight = 0;
    if (! sizeOf (display, pluginWindow, pluginWidth, pluginHeight) || ! sizeOf (display, result.window, hostWidth, hostHeight))
        return {};

    // Example: an 800x600 plug-in window inside an 820x660 host window gives extraWidth 20 and
    // extraHeight 60.
    result.extraWidth = hostWidth - pluginWidth;
    result.extraHeight = hostHeight - pluginHeight;
    return result;
}

bool resizeTopLevel (unsigned long window, int width, int height)
{
    DisplayConnection connection;
    if (connection.display == nullptr || window == 0 || width <= 0 || height <= 0)
        return false;

    int currentWidth = 0, currentHeight = 0;
    if (! sizeOf (connection.display, window, currentWidth, currentHeight))
        return false;
    // An equal size returns true without any request.
    if (currentWidth == width && currentHeight == height)
        return true;

    XResizeWindow (connection.display, window, (unsigned int) width, (unsigned int) height);
    // XSync sends the request before the connection closes on return; false follows because the
    // window manager may still adjust or refuse the size.
    XSync (connection.display, False);
    return false;
}
} // namespace vesk::x11

#else

namespace vesk::x11
{
HostTopLevel findHostTopLevel (unsigned long)
{
    return {};
}

bool resizeTopLevel (unsigned long, int, int)
{
    return false;
}
} // namespace vesk::x11

#endif
