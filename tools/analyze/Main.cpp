#include "AnalyzeCommand.h"
#include "editor/EmbeddedTypeface.h"

#include <iostream>

int main (int argc, char* argv[])
{
    // The processor's parameter tree needs the framework's message manager; the sheets need its fonts.
    juce::ScopedJuceInitialiser_GUI framework;
    // The sheets' lettering in the editor's embedded typeface: the same on every machine, fonts or none.
    const vesk::editor::EmbeddedLettering lettering;

    render::Console console { std::cout, std::cerr, false };
    return analyze::runCommandLine (tools::argumentsOf (argc, argv), console);
}
