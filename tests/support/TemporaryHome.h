#pragma once

#include <string>

namespace testsupport
{
// The temporary folder that HOME points at for this test process.
const std::string& temporaryHome();

// Empties the temporary HOME, so each test starts without preset or size files.
void clearTemporaryHome();

// A base for fixtures whose processor reads its files on construction: listed before the
// processor member, it empties HOME first.
struct CleanHome
{
    CleanHome() { clearTemporaryHome(); }
};
} // namespace testsupport
