// Ctrl-C and SIGTERM take effect again after publishing, however publishing ended: also when
// it threw, and a signal that came during it then ends the program.

#include "InterruptCleanup.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Runs `body` in a child process and returns how it ended: the signal that ended it, or 0
// when it exited.
template <typename Body>
int signalThatEnds (Body body)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::alarm (20); // a signal that is held back for good ends the child with SIGALRM instead
        body();
        ::_exit (0);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFSIGNALED (status) ? WTERMSIG (status) : 0;
}

std::string leftover (const std::string& name)
{
    const auto path = testsupport::temporaryHome() + "/" + name;
    ::close (::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    return path;
}

bool exists (const std::string& path) { return ::access (path.c_str(), F_OK) == 0; }
} // namespace

TEST (PublishingInterrupts, aSignalAfterPublishingThrewStillEndsTheProgramAndCleansUp)
{
    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        const auto temporary = leftover ("after-throw-" + std::to_string (signalNumber));
        const auto ending = signalThatEnds ([&]
        {
            tools::interrupts::remember (temporary.c_str());
            try
            {
                tools::interrupts::whileHoldingInterrupts ([] { throw std::runtime_error ("the disk went away"); });
            }
            catch (const std::runtime_error&)
            {
            }
            ::raise (signalNumber);
            ::pause();
        });
        EXPECT_EQ (ending, signalNumber) << "signal " << signalNumber;
        EXPECT_FALSE (exists (temporary)) << "signal " << signalNumber;
    }
}

TEST (PublishingInterrupts, aSignalDuringPublishingThatThrowsEndsTheProgramAsPublishingEnds)
{
    const auto temporary = leftover ("during-throw");
    const auto ending = signalThatEnds ([&]
    {
        tools::interrupts::remember (temporary.c_str());
        try
        {
            tools::interrupts::whileHoldingInterrupts ([]
            {
                ::raise (SIGTERM); // held back until publishing ends
                throw std::runtime_error ("the disk went away");
            });
        }
        catch (const std::runtime_error&)
        {
        }
        ::_exit (3);
    });
    EXPECT_EQ (ending, SIGTERM);
    EXPECT_FALSE (exists (temporary));
}
