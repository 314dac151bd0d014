#include "RenderCommand.h"

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    // The processor's parameter tree needs the framework's message manager.
    juce::ScopedJuceInitialiser_GUI framework;

    render::Console console { std::cout, std::cerr, isatty (STDERR_FILENO) != 0 };
    return render::runCommandLine (tools::argumentsOf (argc, argv), console);
}
