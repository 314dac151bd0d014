#pragma once

#include <string>
#include <vector>

namespace testsupport
{
// What a bash completion script offers for the words typed so far (the command first, the
// word being completed last), as bash would call it on Tab. Runs bash in `folder`.
std::vector<std::string> bashCompletions (const std::string& script, const std::vector<std::string>& words, const std::string& folder);
} // namespace testsupport
