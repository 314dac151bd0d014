#pragma once

// The release number, "major.minor.patch". The project's CMake version defines it once;
// every format's description, the Standalone and the tools report this same number.
const char* productVersion();
