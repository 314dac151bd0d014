#pragma once

#include "clap/ClapHost.h"

#include <string>

namespace claphost
{
// Shows the plug-in's editor through clap.gui in a top-level X11 window of the host's own,
// named after the plug-in, as a CLAP host on Linux does: the window follows the editor's
// resize requests, and a size the user gives the window goes through the plug-in's
// adjust_size before set_size. Runs the host's main loop until the window is closed or
// `seconds` have passed. A scale other than 1 is handed to the editor (set_scale) before its
// size is asked, as a host on a high-density display does. Returns false, with the reason,
// when the editor cannot be shown.
bool runEditorWindow (Instance& instance, const std::string& title, double scale, double seconds, std::string& error);
} // namespace claphost
