#pragma once

#include <functional>

// Ctrl-C, SIGTERM and SIGHUP must not leave a tool's temporary files behind. The paths are
// kept in a fixed table that the signal handler can read without allocating or locking; it
// removes them, then lets the signal end the process as it would have.
namespace tools::interrupts
{
// Installs the handler once, for the signals whose action is still the default (a SIGHUP
// that nohup ignores stays ignored).
void install();

// Enters a path to remove on an interrupt; returns its entry, or -1 when the path is too
// long or the table is full. `isFolder` entries are removed with rmdir, after every file.
int remember (const char* path, bool isFolder = false);

// Takes an entry out of the table once its file has been removed or published.
void forget (int entry);

// Runs `publish` with interrupts held back: a signal that arrives meanwhile takes effect
// when it returns, so a set of files is never left half replaced. Returns false without
// running it when an interrupt is already ending the process.
bool whileHoldingInterrupts (const std::function<void()>& publish);
} // namespace tools::interrupts
