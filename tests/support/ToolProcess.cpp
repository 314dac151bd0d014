/*
 * Starts a tool with posix_spawn, stdin from /dev/null and stdout and stderr in one log, then
 * polls it with waitpid until it ends or a deadline kills it. reaped marks that the status has
 * been collected; after that the pid is never signalled or waited on again. runTool chains
 * construction, wait and reading the log.
 */
#include "support/ToolProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace testsupport
{
ToolProcess::ToolProcess (const std::vector<std::string>& arguments, const std::string& logFile)
{
    // The pointers borrow from arguments, which outlive the spawn; the trailing null ends argv.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Runs after the open, so stderr joins the same log file.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    // argv[0] is taken as a path without PATH search; a failed spawn leaves pid -1, so started()
    // is false.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
}

ToolProcess::~ToolProcess()
{
    // Killing and then waiting reaps the child instead of leaving it unreaped.
    if (started() && ! reaped)
    {
        ::kill (pid, SIGKILL);
        wait (60.0);
    }
}

void ToolProcess::sendSignal (int signalNumber) const
{
    if (started() && ! reaped)
        ::kill (pid, signalNumber);
}

bool ToolProcess::isRunning() const
{
    if (! started() || reaped)
        return false;
    // WNOHANG returns at once; the status is kept for wait to decode.
    if (::waitpid (pid, &waitStatus, WNOHANG) == pid)
        reaped = true;
    return ! reaped;
}

ToolProcess::Ending ToolProcess::wait (double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (timeoutSeconds);
    while (isRunning())
    {
        // Past the deadline the process is killed and reaped with a blocking waitpid, so the
        // Ending reports SIGKILL.
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &waitStatus, 0);
            reaped = true;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    Ending ending;
    // A process never started returns the default: exited false, status -1, signal 0.
    if (! reaped)
        return ending;
    ending.exited = WIFEXITED (waitStatus);
    ending.status = ending.exited ? WEXITSTATUS (waitStatus) : -1;
    // A process ended by a signal gives exited false, status -1 and that signal.
    ending.signalNumber = WIFSIGNALED (waitStatus) ? WTERMSIG (waitStatus) : 0;
    return ending;
}

ToolRun runTool (const std::vector<std::string>& arguments, const std::string& logFile)
{
    ToolProcess process (arguments, logFile);
    ToolRun run;
    run.ending = process.wait();
    run.output = readWholeFile (logFile);
    return run;
}

std::string readWholeFile (const std::string& path)
{
    std::ifstream stream (path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}
} // namespace testsupport
