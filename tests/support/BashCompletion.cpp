/*
 * Writes the script into the folder, then runs one bash command that sources it, finds the
 * function registered for the command, fills COMP_WORDS and COMP_CWORD as bash does on Tab, calls
 * it and prints each COMPREPLY entry on its own line.
 */
#include "support/BashCompletion.h"

#include "support/ToolProcess.h"

#include <fstream>
#include <sstream>

namespace testsupport
{
std::vector<std::string> bashCompletions (const std::string& script, const std::vector<std::string>& words, const std::string& folder)
{
    const auto scriptFile = folder + "/.completion.bash";
    std::ofstream (scriptFile) << script;

    // The function that `complete -F` names for the command, called as bash calls it.
    std::ostringstream call;
    // words.front() must be the command: complete -p prints its registration, and sed keeps only
    // the name after -F.
    call << "cd '" << folder << "' && source '" << scriptFile << "' && "
         << "function=$(complete -p '" << words.front() << "' | sed -n 's/.*-F \\([^ ]*\\) .*/\\1/p') && COMP_WORDS=(";
    for (const auto& word : words)
        call << " '" << word << "'";
    // COMP_CWORD indexes the last word, so three words give 2; printf follows a semicolon, so it
    // runs even when the function fails.
    call << " ) && COMP_CWORD=" << words.size() - 1 << " && \"$function\" 2>/dev/null; printf '%s\\n' \"${COMPREPLY[@]}\"";

    const auto run = runTool ({ "/bin/bash", "-c", call.str() }, folder + "/.completion.log");
    std::vector<std::string> offered;
    std::istringstream lines (run.output);
    // With an empty COMPREPLY printf prints one empty line, and skipping blanks turns that into an
    // empty list.
    for (std::string line; std::getline (lines, line);)
        if (! line.empty())
            offered.push_back (line);
    return offered;
}
} // namespace testsupport
