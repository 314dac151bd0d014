/*
 * Walks argv one word at a time. next() moves to an option, and value() or nameAndTextValue() take
 * the word after it. All three share one index, so the next call to next() resumes past any value
 * already taken.
 */
#include "common/HostCommandLine.h"

#include <stdexcept>

namespace hosttest
{
bool HostCommandLine::next()
{
    // index starts at 0, so the first call lands on argv[1] and the program name is skipped.
    if (++index >= count)
        return false;
    current = words[index];
    return true;
}

std::string HostCommandLine::value()
{
    if (index + 1 >= count)
        throw std::runtime_error (current + " needs a value");
    return words[++index];
}

std::pair<std::string, std::string> HostCommandLine::nameAndTextValue (const std::string& form)
{
    const auto setting = value();
    const auto equals = setting.find ('=');
    // The split is at the first '=', so the text may itself hold '=' or be empty ("gain=" passes),
    // but "=3" fails.
    if (equals == std::string::npos || equals == 0)
        throw std::runtime_error (current + " needs " + form + ", got \"" + setting + "\"");
    return { setting.substr (0, equals), setting.substr (equals + 1) };
}
} // namespace hosttest
