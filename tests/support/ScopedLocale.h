#pragma once

// Runs a test under a C library locale, as a host that sets up the user's locale does, and
// puts the previous one back afterwards.

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

namespace testsupport
{
// The locales names are compared under: the tools' own (C), one whose letter case rules
// differ from everyone else's (Turkish: "I" lowers to a dotless "ı"), and a common one.
inline const char* const namingLocales[] = { "C", "tr_TR.UTF-8", "de_DE.UTF-8" };

class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name) : previous (std::setlocale (LC_ALL, nullptr))
    {
        active = std::setlocale (LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    bool isActive() const { return active; }

private:
    std::string previous;
    bool active = false;
};

// A test name for a locale parameter: "tr_TR.UTF-8" becomes "tr_TR_UTF_8".
inline std::string localeTestName (const testing::TestParamInfo<const char*>& parameter)
{
    std::string name (parameter.param);
    for (auto& c : name)
        if (! std::isalnum ((unsigned char) c))
            c = '_';
    return name;
}

inline bool runsInCi()
{
    const char* ci = std::getenv ("CI");
    return ci != nullptr && std::string (ci) == "true";
}
} // namespace testsupport

// Switches to `locale` for the rest of the test; a machine without it fails the test in CI
// (scripts/install-deps.sh generates the locales) and skips it elsewhere, saying why.
#define VESK_USE_LOCALE(scope, locale)                                                                  \
    testsupport::ScopedLocale scope (locale);                                                           \
    if (! scope.isActive())                                                                             \
    {                                                                                                   \
        if (testsupport::runsInCi())                                                                    \
            FAIL() << "the locale " << (locale) << " is not installed (scripts/install-deps.sh makes it)"; \
        GTEST_SKIP() << "the locale " << (locale) << " is not installed (scripts/install-deps.sh makes it)"; \
    }
