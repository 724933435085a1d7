// SPDX-License-Identifier: LGPL-2.1-or-later
// HangWatch: a scope whose calls must return in time, else the test process prints every thread's stack and fails.
#pragma once

#include <chrono>
#include <utility>

// A deadlock in the library would otherwise leave a test, and CI with it, waiting until ctest's
// own timeout kills it without a word about where it stood. A HangWatch armed around a call (or
// a block of calls) that has not returned within its limit makes the process print what hung,
// then every thread's stack (gdb attached to the process), and exit with status 1.
//
// Arming and disarming touch only the calling thread's slot, through relaxed atomics: cheap
// enough for every call of a soak, and no ordering between threads that ThreadSanitizer would
// take for the synchronisation the library itself must provide. Scopes nest on a thread; each
// thread of the process may arm one, the library's own threads (inside callbacks) included.
struct HangWatchSlot;

class HangWatch {
public:
    // Generous: CI is a loaded two-core machine, and the slowest call under a sanitizer on a
    // camera that does not answer takes seconds.
    static constexpr std::chrono::milliseconds kLimit {30000};

    // szWhat names the call in the report; it must outlive the scope (a literal).
    // Threads: any.
    explicit HangWatch(const char* szWhat, std::chrono::milliseconds limit = kLimit);
    ~HangWatch();
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    HangWatchSlot* m_pSlot;
    // What the slot held before this scope, put back as it ends.
    long long m_nOuterDeadline;
    long long m_nOuterLimitMs;
    const char* m_szOuterWhat;
};

// The call's answer, the call watched.
template <typename Call>
auto watched(const char* szWhat, Call&& call)
{
    const HangWatch watch(szWhat);
    return std::forward<Call>(call)();
}
