#pragma once

#include "FrameworkCompatibility.h"

#include <JuceHeader.h>

// The framework's own per-platform step of its message loop. The plug-in builds without
// modal loops, so the tests drive pending messages (clicks, async menus) through this. JUCE 8
// moved it from the juce namespace into juce::detail.
#if VESK_JUCE_AT_LEAST(8, 0, 0)
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace testsupport
{
inline bool dispatchNextMessage()
{
#if VESK_JUCE_AT_LEAST(8, 0, 0)
    return juce::detail::dispatchNextMessageOnSystemQueue (true);
#else
    return juce::dispatchNextMessageOnSystemQueue (true);
#endif
}

inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && dispatchNextMessage(); ++i)
    {
    }
}
} // namespace testsupport
