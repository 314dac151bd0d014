/*
 * Hosts the plug-in's X11 editor in a window of its own and pumps X events and the instance's idle
 * loop until the window is closed or the time runs out. A failure at any step undoes what the
 * earlier steps made, in reverse order. width and height hold the size last agreed with the
 * plug-in. The resize hook and the event loop share them, so a ConfigureNotify that only echoes
 * that size is not sent back to the plug-in.
 */
#include "clap/ClapEditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace claphost
{
bool runEditorWindow (Instance& instance, const std::string& title, double scale, double seconds, std::string& error)
{
    const auto* plugin = instance.getPlugin();
    const auto* gui = instance.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    if (gui == nullptr || ! gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false))
    {
        error = "the plug-in offers no embedded X11 editor";
        return false;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no X display";
        return false;
    }

    if (! gui->create (plugin, CLAP_WINDOW_API_X11, false))
    {
        XCloseDisplay (display);
        error = "clap_plugin_gui.create failed";
        return false;
    }

    // set_scale is only called for a scale other than 1, so a plug-in that cannot scale still
    // opens at 1.
    if (scale != 1.0 && ! gui->set_scale (plugin, scale))
    {
        gui->destroy (plugin);
        XCloseDisplay (display);
        error = "the editor refused the scale";
        return false;
    }

    uint32_t width = 0, height = 0;
    // Asked after any scaling, so the window is created at the editor's scaled size.
    gui->get_size (plugin, &width, &height);

    const auto screen = DefaultScreen (display);
    const Window window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, width, height, 0,
                                               BlackPixel (display, screen), BlackPixel (display, screen));
    XStoreName (display, window, title.c_str());
    XSelectInput (display, window, StructureNotifyMask);
    // Registering WM_DELETE_WINDOW makes the close button arrive as a ClientMessage, which the
    // loop below checks.
    Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols (display, window, &deleteWindow, 1);

    // The plug-in's own resizes: the window takes the size it asks for.
    instance.onResizeRequest = [&] (uint32_t w, uint32_t h)
    {
        // Captured by reference, so the event loop compares later ConfigureNotify sizes with this
        // request and does not hand it back to the plug-in.
        width = w;
        height = h;
        XResizeWindow (display, window, w, h);
        XFlush (display);
        return true;
    };

    clap_window parent {};
    parent.api = CLAP_WINDOW_API_X11;
    parent.x11 = window;
    const bool attached = gui->set_parent (plugin, &parent);
    XMapWindow (display, window);
    XFlush (display);
    if (! attached || ! gui->show (plugin))
    {
        error = "the editor could not be attached to the host's window";
        gui->destroy (plugin);
        // The hook refers to this function's locals, so it is cleared before returning, here and
        // at the end.
        instance.onResizeRequest = nullptr;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
        return false;
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < end)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == ClientMessage && (Atom) event.xclient.data.l[0] == deleteWindow)
                open = false;

            // A size given by the user or the window manager: the plug-in may adjust it, and
            // the window then keeps what it agreed to.
            if (event.type == ConfigureNotify && event.xconfigure.window == window
                && ((uint32_t) event.xconfigure.width != width || (uint32_t) event.xconfigure.height != height)
                && gui->can_resize (plugin))
            {
                uint32_t w = (uint32_t) event.xconfigure.width, h = (uint32_t) event.xconfigure.height;
                if (gui->adjust_size (plugin, &w, &h) && gui->set_size (plugin, w, h))
                {
                    width = w;
                    height = h;
                    // Resized only when adjust_size changed the size. For example, a drag to
                    // 801x600 snapped to 800x600 resizes the window, and the next ConfigureNotify
                    // then matches and is skipped.
                    if (w != (uint32_t) event.xconfigure.width || h != (uint32_t) event.xconfigure.height)
                        XResizeWindow (display, window, w, h);
                }
            }
        }

        // Serves the callbacks, timers and restarts the editor requested, about every 10 ms
        // between event batches.
        instance.idle();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    gui->destroy (plugin);
    instance.onResizeRequest = nullptr;
    XDestroyWindow (display, window);
    XCloseDisplay (display);
    return true;
}
} // namespace claphost
