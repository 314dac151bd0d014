#include "AnalyzeCommand.h"

#include <iostream>

int main (int argc, char* argv[])
{
    // The processor's parameter tree needs the framework's message manager; the sheets need its fonts.
    juce::ScopedJuceInitialiser_GUI framework;

    render::Console console { std::cout, std::cerr, false };
    return analyze::runCommandLine (tools::argumentsOf (argc, argv), console);
}
