// vesk-clap-host: runs a WAV file through a .clap block by block, the way a CLAP host does,
// and writes the raw output (no latency compensation).
//
//   vesk-clap-host --plugin FILE.clap --in IN.wav --out OUT.wav [--block N]
//                  [--state FILE] [--set NAME=TEXT]... [--automate NAME=TEXT@FRAME]...
//                  [--save-state FILE]
//   vesk-clap-host --plugin FILE.clap --editor SECONDS [--scale S] [--state FILE] [--set NAME=TEXT]...
//
// The state is loaded first, then each --set reads the text as a user types it into the host
// (through the plug-in's own text reading) and hands the value over before activation, as a
// host opening a project does. --automate sends the value as an event at that frame of the
// input, inside whichever block holds it, as a host playing automation does. --save-state writes the plug-in's state after the render. It
// prints the latency the plug-in reports once it has been activated. --editor shows the
// plug-in's editor in an X11 window of the host's own instead, until it is closed or the
// seconds have passed, at the display scale --scale gives (default 1).

#include "clap/ClapEditorWindow.h"
#include "clap/ClapHost.h"
#include "common/HostCommandLine.h"
#include "common/WavFile.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
int usage (const std::string& problem)
{
    std::cerr << "vesk-clap-host: " << problem << "\n"
              << "usage: vesk-clap-host --plugin FILE.clap --in IN.wav --out OUT.wav [--block N]\n"
              << "                      [--state FILE] [--set NAME=TEXT]... [--automate NAME=TEXT@FRAME]...\n"
              << "                      [--save-state FILE]\n"
              << "       vesk-clap-host --plugin FILE.clap --editor SECONDS [--scale S] [--state FILE] [--set NAME=TEXT]...\n";
    return 2;
}

int fail (const std::string& problem)
{
    std::cerr << "vesk-clap-host: " << problem << "\n";
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    std::string pluginPath, inPath, outPath, statePath, saveStatePath;
    int block = 512;
    double editorSeconds = 0, scale = 1.0;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::pair<std::string, std::string>> automation; // NAME=TEXT, @FRAME

    hosttest::HostCommandLine commandLine (argc, argv);
    try
    {
        while (commandLine.next())
        {
            const auto& arg = commandLine.option();
            if (arg == "--plugin")
                pluginPath = commandLine.value();
            else if (arg == "--in")
                inPath = commandLine.value();
            else if (arg == "--out")
                outPath = commandLine.value();
            else if (arg == "--block")
                block = std::stoi (commandLine.value());
            else if (arg == "--state")
                statePath = commandLine.value();
            else if (arg == "--editor")
                editorSeconds = std::stod (commandLine.value());
            else if (arg == "--scale")
                scale = std::stod (commandLine.value());
            else if (arg == "--save-state")
                saveStatePath = commandLine.value();
            else if (arg == "--set")
                settings.push_back (commandLine.nameAndTextValue ("NAME=TEXT"));
            else if (arg == "--automate")
            {
                const auto point = commandLine.value();
                const auto at = point.rfind ('@');
                if (at == std::string::npos || point.find ('=') == std::string::npos)
                    return usage ("--automate needs NAME=TEXT@FRAME, got \"" + point + "\"");
                automation.emplace_back (point.substr (0, at), std::to_string (std::stoul (point.substr (at + 1))));
            }
            else
                return usage ("unknown option " + arg);
        }
    }
    catch (const std::exception& e)
    {
        return usage (e.what());
    }

    if (pluginPath.empty() || (editorSeconds <= 0 && (inPath.empty() || outPath.empty())))
        return usage ("--plugin, and --in and --out or --editor, are required");
    if (block < 1)
        return usage ("--block must be at least 1");

    hosttest::Audio input;
    std::string error;
    if (editorSeconds <= 0 && ! hosttest::readWav (inPath, input, error))
        return fail (error);

    claphost::Module module (pluginPath);
    claphost::Instance instance (module);
    if (! instance.isReady())
        return fail (instance.error());

    if (! statePath.empty())
    {
        std::ifstream file (statePath, std::ios::binary);
        const std::vector<uint8_t> state ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        if (! file.good() && ! file.eof())
            return fail ("cannot read " + statePath);
        if (! instance.loadState (state))
            return fail ("the plug-in refused the state in " + statePath);
    }

    // NAME=TEXT as the parameter and its plain value, read by the plug-in.
    const auto typed = [&] (const std::string& setting, claphost::Parameter& parameter, double& plain)
    {
        const auto equals = setting.find ('=');
        const auto name = setting.substr (0, equals), text = setting.substr (equals + 1);
        parameter = instance.parameterNamed (name);
        if (parameter.id == CLAP_INVALID_ID)
            error = "the plug-in has no parameter named \"" + name + "\"";
        else if (! instance.valueFromText (parameter.id, text, plain))
            error = "the plug-in cannot read \"" + text + "\" for " + name;
        return error.empty();
    };

    for (const auto& [name, text] : settings)
    {
        claphost::Parameter parameter;
        double plain = 0;
        if (! typed (name + "=" + text, parameter, plain))
            return fail (error);
        instance.queueValue (parameter, plain);
    }
    instance.flushParameters();

    std::vector<claphost::Instance::Automation> points;
    for (const auto& [setting, frame] : automation)
    {
        claphost::Instance::Automation point {};
        if (! typed (setting, point.parameter, point.plainValue))
            return fail (error);
        point.frame = (uint32_t) std::stoul (frame);
        points.push_back (point);
    }

    if (editorSeconds > 0)
    {
        if (! claphost::runEditorWindow (instance, module.descriptors().front()->name, scale, editorSeconds, error))
            return fail (error);
        std::cout << "editor closed\n";
        return 0;
    }

    if (! instance.activate (input.sampleRate, (uint32_t) block))
        return fail ("the plug-in refused to activate");
    instance.idle();

    const auto output = instance.process (input, (uint32_t) block, points);
    if (! hosttest::writeWav (outPath, output, error))
        return fail (error);

    if (! saveStatePath.empty())
    {
        const auto state = instance.saveState();
        std::ofstream file (saveStatePath, std::ios::binary);
        file.write (reinterpret_cast<const char*> (state.data()), (std::streamsize) state.size());
        if (state.empty() || ! file.good())
            return fail ("cannot save the state to " + saveStatePath);
    }

    std::cout << "latency " << instance.latency() << "\n";
    return 0;
}
