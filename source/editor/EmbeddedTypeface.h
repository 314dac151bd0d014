#pragma once

#include <JuceHeader.h>

namespace vesk::editor
{
// The editor's lettering is DejaVu Sans (Book and Bold), compiled into the plug-in: the face the
// framework picks for its default sans-serif on Debian. So the faceplate reads the same on any
// machine, with or without fonts installed, and on macOS too.
//
// While one of these exists, every text in the default sans-serif is drawn with the embedded
// face: the editor's own, and that of menus and dialogs shown in the framework's default look.
// The process's default look-and-feel is swapped for one that resolves the embedded face; the
// last one to go gives the framework its own default back. Message thread only.
class EmbeddedLettering
{
public:
    EmbeddedLettering();
    ~EmbeddedLettering();

    EmbeddedLettering (const EmbeddedLettering&) = delete;
    EmbeddedLettering& operator= (const EmbeddedLettering&) = delete;
};
} // namespace vesk::editor
