#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport
{
// A built tool run as a process of its own, so that a test can signal it and see how it
// ended, as a shell would. Its stdout and stderr go to `logFile`.
class ToolProcess
{
public:
    ToolProcess (const std::vector<std::string>& arguments, const std::string& logFile);
    ~ToolProcess(); // a process still running is killed

    bool started() const { return pid > 0; }
    void sendSignal (int signalNumber) const;
    bool isRunning() const;

    struct Ending
    {
        bool exited = false; // with `status`; otherwise ended by `signalNumber`
        int status = -1;
        int signalNumber = 0;
    };

    // Waits for the end, killing the process after `timeoutSeconds`.
    Ending wait (double timeoutSeconds = 600.0);

private:
    pid_t pid = -1;
    mutable bool reaped = false;
    mutable int waitStatus = 0;
};

// Runs a tool to its end and returns how it ended and what it printed.
struct ToolRun
{
    ToolProcess::Ending ending;
    std::string output;
};
ToolRun runTool (const std::vector<std::string>& arguments, const std::string& logFile);

std::string readWholeFile (const std::string& path);
} // namespace testsupport
