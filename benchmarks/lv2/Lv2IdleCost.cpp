// vesk-lv2-idle-cost: what idle instances of our LV2 cost a host process. One lilv host
// holds N activated instances (each has run one block, none has an editor open) and then
// does nothing for S seconds; the process's CPU time and every thread's context switches
// over that quiet time are what the plug-in spends while nobody uses it.
//
//   vesk-lv2-idle-cost --bundle build/VeskQ84D_artefacts/Release/LV2/Vesk\ Q84D.lv2
//                      [--instances 8] [--seconds 10]

#include "lv2/LilvHost.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
constexpr const char* ourUri = "https://www.veskaudio.com/plugins/q84d";

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1.0e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Voluntary and involuntary switches of every thread of this process, and how many threads.
struct Switches
{
    long total = 0;
    int threads = 0;
};

Switches contextSwitches()
{
    Switches result;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream status (task.path() / "status");
        ++result.threads;
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                result.total += std::stol (line.substr (line.find (':') + 1));
    }
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    std::string bundlePath;
    int instances = 8;
    double seconds = 10.0;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--bundle")
            bundlePath = argv[i + 1];
        else if (option == "--instances")
            instances = std::stoi (argv[i + 1]);
        else if (option == "--seconds")
            seconds = std::stod (argv[i + 1]);
        else
        {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    if (bundlePath.empty() || instances < 1 || seconds <= 0.0)
    {
        std::cerr << "usage: vesk-lv2-idle-cost --bundle BUNDLE [--instances N] [--seconds S]\n";
        return 2;
    }

    lilvhost::Bundle bundle (std::filesystem::absolute (bundlePath).string(), ourUri);
    if (! bundle.isLoaded())
    {
        std::cerr << bundle.error() << "\n";
        return 1;
    }

    std::vector<std::unique_ptr<lilvhost::Instance>> held;
    std::vector<float> silence (256, 0.0f), left (256), right (256);
    const float* in[] = { silence.data(), silence.data() };
    float* out[] = { left.data(), right.data() };

    for (int i = 0; i < instances; ++i)
    {
        held.push_back (std::make_unique<lilvhost::Instance> (bundle, 48000.0, 256));
        if (! held.back()->isReady())
        {
            std::cerr << held.back()->error() << "\n";
            return 1;
        }
        held.back()->runBlock (in, out, 256);
    }

    // Let whatever the instances started settle before measuring.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto cpuBefore = processCpuSeconds();
    const auto switchesBefore = contextSwitches();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const auto cpu = processCpuSeconds() - cpuBefore;
    const auto switches = contextSwitches();

    std::cout << instances << " idle instances, " << seconds << " s: CPU " << cpu * 1000.0 << " ms ("
              << 100.0 * cpu / seconds << " % of a core), " << (switches.total - switchesBefore.total) / seconds
              << " context switches a second, " << switches.threads << " threads\n";
    return 0;
}
