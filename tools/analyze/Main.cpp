#include "AnalyzeCommand.h"
#include "editor/EmbeddedTypeface.h"

#include <iostream>

int main (int argc, char* argv[])
{
    // The processor's parameter tree needs the framework's message manager; the sheets need its fonts.
    juce::ScopedJuceInitialiser_GUI framework;
    // The sheets' lettering in the editor's embedded typeface: the same on every machine, fonts or none.
    const vesk::editor::EmbeddedLettering lettering;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    render::Console console { std::cout, std::cerr, false };
    return analyze::runCommandLine (arguments, console);
}
