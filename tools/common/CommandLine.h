#pragma once

#include <JuceHeader.h>

#include <vector>

// The tools' command-line layer. Each tool lists its options once; reading the arguments,
// the help check in the tests and the shell completion all come from that list, so they
// cannot drift apart.
namespace tools
{
enum class ValueKind
{
    none,   // a flag
    file,
    folder,
    words,  // one of `words`, or any text; completed from `words`
    text
};

struct OptionDefinition
{
    OptionDefinition (juce::String optionName, ValueKind valueKind = ValueKind::none, juce::String valueNeeds = {},
                juce::StringArray completions = {}, juce::String shortName = {})
        : name (std::move (optionName)), value (valueKind), needs (std::move (valueNeeds)), words (std::move (completions)), alias (std::move (shortName))
    {
    }

    juce::String name;        // "--out"
    ValueKind value = ValueKind::none;
    juce::String needs;       // the value in messages: "--out needs a file"
    juce::StringArray words;  // completions; a word ending in "=" is completed without a space
    juce::String alias;       // "-h"
};

struct OptionValue
{
    juce::String name; // as listed, also when the alias was typed
    juce::String value;
};

// Reads "--name value", "--name=value" and flags, in order. Refuses an unknown option, a flag
// given a value, and a value that is missing or empty, naming the option.
juce::Result readOptions (const juce::StringArray& arguments, const std::vector<OptionDefinition>& definitions,
                          std::vector<OptionValue>& values);

// A tool's options as read, or why they could not be.
template <typename Options>
struct ParsedCommandLine
{
    Options options;
    juce::String error; // empty when the command line is valid

    bool ok() const { return error.isEmpty(); }
};

// The arguments that follow the program name, as UTF-8.
juce::StringArray argumentsOf (int argc, char* argv[]);

// The option that prints the bash completion script, e.g. for the build to install.
inline const juce::String bashCompletionOption = "--bash-completion";

// A bash completion script for `command`: options, files and folders where an option
// takes one, and the listed words. Needs no bash-completion package.
juce::String bashCompletion (const juce::String& command, const std::vector<OptionDefinition>& definitions);
} // namespace tools
