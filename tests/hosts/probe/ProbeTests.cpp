// What the plug-in's audio callback does in each real format, counted by the call probe
// preloaded into each test host: no allocation, no free and no system call inside any
// run()/process() call, while the host automates every parameter, changes programs and
// restores states from another thread. The locks the callback still takes, and how long it
// waited for them, are reported with each run. First the probe itself is shown to count what
// a marked call does, so a probe that sees nothing cannot pass.

#include "common/BuiltArtefacts.h"
#include "common/Subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace hosttest;

// One region's figures from the probe's report.
struct RegionFigures
{
    long calls = 0;
    std::map<std::string, std::pair<long, long>> counters; // name: total, most in one call
    long longestWaitNs = 0;
    std::map<int, long> syscallsByNumber;

    long total (const std::string& name) const
    {
        const auto found = counters.find (name);
        return found == counters.end() ? -1 : found->second.first;
    }
    long most (const std::string& name) const
    {
        const auto found = counters.find (name);
        return found == counters.end() ? -1 : found->second.second;
    }
};

struct Report
{
    bool systemCallsCounted = false;
    std::string systemCallProblem;
    std::map<std::string, long> scenario;
    std::map<int, RegionFigures> regions;
    std::vector<std::string> lockSites, allocationSites;
    bool getppidMatched = false;
};

Report parse (const std::string& text)
{
    Report report;
    std::istringstream lines (text);
    std::string line;
    while (std::getline (lines, line))
    {
        std::istringstream words (line);
        std::string first;
        words >> first;
        if (first == "system-calls")
        {
            std::string state;
            words >> state;
            report.systemCallsCounted = state == "counted";
            if (! report.systemCallsCounted)
                std::getline (words, report.systemCallProblem);
        }
        else if (first == "getppid-through-probe")
        {
            std::string state;
            words >> state;
            report.getppidMatched = state == "OK";
        }
        else if (first == "scenario")
        {
            std::string key;
            long value;
            while (words >> key >> value)
                report.scenario[key] = value;
        }
        else if (first == "region")
        {
            int region;
            std::string what;
            words >> region >> what;
            auto& figures = report.regions[region];
            if (what == "calls")
                words >> figures.calls;
            else if (what == "longest-wait-ns")
                words >> figures.longestWaitNs;
            else if (what == "syscall")
            {
                int number;
                std::string countWord;
                long count;
                words >> number >> countWord >> count;
                figures.syscallsByNumber[number] = count;
            }
            else
            {
                std::string totalWord, maxWord;
                long total, most;
                words >> totalWord >> total >> maxWord >> most;
                figures.counters[what] = { total, most };
            }
        }
        else if (first == "lock-site")
            report.lockSites.push_back (line);
        else if (first == "allocation-site")
            report.allocationSites.push_back (line);
    }
    return report;
}

std::string callProbe() { return VESK_CALL_PROBE; }

ProcessResult runWithProbe (const std::vector<std::string>& command)
{
    return runProcess (command, 540.0, { "LD_PRELOAD=" + callProbe() });
}

bool inCi()
{
    const char* ci = std::getenv ("CI");
    return ci != nullptr && std::string (ci) == "true";
}

std::string syscallList (const RegionFigures& figures)
{
    std::string text;
    for (const auto& [number, count] : figures.syscallsByNumber)
        text += " #" + std::to_string (number) + " x" + std::to_string (count);
    return text.empty() ? " none" : text;
}

//==============================================================================
TEST (CallProbe, CountsWhatAMarkedCallDoesAndNothingOutsideIt)
{
    const auto result = runWithProbe ({ VESK_PROBE_SELF_CHECK });
    ASSERT_TRUE (result.succeeded()) << result.describe() << "\n" << result.output;
    const auto report = parse (result.output);

    ASSERT_TRUE (report.systemCallsCounted) << "the probe cannot count system calls here:" << report.systemCallProblem;
    ASSERT_EQ (report.regions.count (0), 1u) << result.output;
    const auto& call = report.regions.at (0);

    // Inside the mark: malloc and new, free and delete, one mutex another thread held for
    // 20 ms, one getppid. Outside it the same again, which must not count.
    EXPECT_EQ (call.calls, 1);
    EXPECT_EQ (call.total ("allocations"), 2);
    EXPECT_EQ (call.total ("frees"), 2);
    EXPECT_EQ (call.total ("lock-calls"), 1);
    EXPECT_EQ (call.total ("lock-waits"), 1);
    EXPECT_GE (call.longestWaitNs, 5'000'000L);
    // The wait sleeps in the kernel (and the unlock after a contended lock wakes through it
    // too): those calls are the lock's, apart from the others.
    EXPECT_GE (call.total ("lock-syscalls"), 1);
    EXPECT_EQ (call.total ("syscalls"), 1) << syscallList (call);
    EXPECT_EQ (call.syscallsByNumber.count (110), 1u) << "getppid is system call 110 on x86_64:" << syscallList (call);
    // The call the probe made on the caller's behalf returned what the kernel gives.
    EXPECT_TRUE (report.getppidMatched) << result.output;
}

//==============================================================================
struct HostRun
{
    const char* format;
    std::string runner;       // empty when this build has no such host
    std::string missing;      // why, when it has none
    std::vector<std::string> arguments;
};

std::ostream& operator<< (std::ostream& os, const HostRun& run) { return os << run.format; }

std::vector<HostRun> hostRuns()
{
    return {
        { "LV2", VESK_PROBE_LV2_RUN, "lilv was not found, so there is no LV2 probe host", { "--bundle", lv2Bundle() } },
        { "CLAP", VESK_PROBE_CLAP_RUN, "this build has no CLAP format", { "--plugin", VESK_HOST_CLAP_PLUGIN_FILE } },
        { "VST3", VESK_PROBE_VST3_RUN, "", { "--bundle", vst3Bundle() } },
    };
}

class HostCallbacks : public testing::TestWithParam<HostRun>
{
protected:
    void requireRunner()
    {
        if (GetParam().runner.empty())
        {
            if (inCi())
                FAIL() << GetParam().missing;
            GTEST_SKIP() << GetParam().missing;
        }
    }
};

TEST_P (HostCallbacks, AllocateNothingAndMakeNoSystemCallUnderAutomationProgramsAndRestores)
{
    requireRunner();
    if (IsSkipped() || HasFatalFailure())
        return;

    auto command = std::vector<std::string> { GetParam().runner };
    command.insert (command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const auto result = runWithProbe (command);
    ASSERT_TRUE (result.succeeded()) << result.describe() << "\n" << result.output;
    const auto report = parse (result.output);

    // The figures, for the record.
    std::cout << GetParam().format << " under the call probe:\n" << result.output;

    ASSERT_TRUE (report.systemCallsCounted) << "the probe cannot count system calls here:" << report.systemCallProblem;
    ASSERT_EQ (report.scenario.count ("blocks"), 1u) << result.output;
    const auto blocks = report.scenario.at ("blocks");
    EXPECT_EQ (blocks, 400);
    // The scenario really ran: every parameter written, programs changed, states restored
    // while blocks ran.
    EXPECT_GE (report.scenario.at ("parameter-writes"), blocks / 3 * 11);
    EXPECT_GT (report.scenario.at ("program-changes"), 5);
    EXPECT_GT (report.scenario.at ("state-restores"), 20);

    ASSERT_EQ (report.regions.count (0), 1u) << "no plug-in call was marked:\n" << result.output;
    const auto& calls = report.regions.at (0);
    EXPECT_GE (calls.calls, blocks);
    EXPECT_EQ (calls.total ("allocations"), 0) << "most in one call: " << calls.most ("allocations");
    EXPECT_EQ (calls.total ("frees"), 0) << "most in one call: " << calls.most ("frees");
    EXPECT_EQ (calls.total ("syscalls"), 0) << "system calls by number:" << syscallList (calls);

    RecordProperty ("lock_calls", std::to_string (calls.total ("lock-calls")));
    RecordProperty ("lock_waits", std::to_string (calls.total ("lock-waits")));
    RecordProperty ("longest_wait_ns", std::to_string (calls.longestWaitNs));
}

// A host with no probe preloaded finds no marks and runs as before.
TEST_P (HostCallbacks, RunWithoutTheProbe)
{
    requireRunner();
    if (IsSkipped() || HasFatalFailure())
        return;

    auto command = std::vector<std::string> { GetParam().runner };
    command.insert (command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    command.insert (command.end(), { "--blocks", "30" });
    const auto result = runProcess (command, 300.0);
    ASSERT_TRUE (result.succeeded()) << result.describe() << "\n" << result.output;
    const auto report = parse (result.output);
    EXPECT_EQ (report.scenario.at ("blocks"), 30);
    EXPECT_TRUE (report.regions.empty()) << result.output;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostCallbacks, testing::ValuesIn (hostRuns()),
                          [] (const testing::TestParamInfo<HostRun>& run) { return std::string (run.param.format); });
} // namespace
