#pragma once

// Counts what one thread does inside a stretch of code: heap allocations and frees (the malloc
// family, which the C++ allocation functions use), and mutex locks taken or tried (pthread's,
// which std::mutex and the framework's critical sections use). The executable that links this
// defines those functions itself and exports them, so a plug-in loaded from disk calls them too.
namespace audiothreadwatch
{
struct Counts
{
    long allocations = 0, frees = 0, mutexLocks = 0;
};

// Watches the calling thread while it lives.
class Watch
{
public:
    Watch();
    ~Watch();
    Watch (const Watch&) = delete;
    Watch& operator= (const Watch&) = delete;

    Counts counts() const;
};
} // namespace audiothreadwatch
