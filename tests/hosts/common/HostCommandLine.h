#pragma once

#include <string>
#include <utility>

// The command lines of our own test hosts: options read in order, each followed by its value
// where it takes one.
namespace hosttest
{
class HostCommandLine
{
public:
    HostCommandLine (int argc, char** argv) : count (argc), words (argv) {}

    // Moves to the next option; false after the last.
    bool next();

    const std::string& option() const { return current; }

    // The word after the option, which it then skips; throws "OPTION needs a value" when the
    // command line ends first.
    std::string value();

    // The word after the option as "NAME=TEXT", split at its first '='; throws "OPTION needs
    // FORM, got "WORD"" when there is no '=' or the name is empty.
    std::pair<std::string, std::string> nameAndTextValue (const std::string& form);

private:
    int count;
    char** words;
    int index = 0;
    std::string current;
};
} // namespace hosttest
