// SPDX-License-Identifier: LGPL-2.1-or-later
// HangWatch: a scope whose calls must return in time, else the test process prints every thread's stack and fails.
#include "hangwatch.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// More than the threads a test ever has at once; a thread's slot is free again once it ends.
constexpr size_t kSlots = 1024;
// How often the watchdog looks, and how long gdb may take for the stacks.
constexpr std::chrono::milliseconds kLook {200};
constexpr std::chrono::seconds kGdbLimit {120};

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

// One thread's armed scope: its deadline (0 when none), what it watches, for whom.
struct HangWatchSlot {
    std::atomic<bool> bTaken {false};
    std::atomic<long long> nDeadline {0};
    std::atomic<long long> nLimitMs {0};
    std::atomic<const char*> szWhat {nullptr};
    std::atomic<long> nThread {0};
};

namespace {

// Constant-initialised, so no guard of a function's static orders the threads that use it.
std::array<HangWatchSlot, kSlots> g_slots;

// The calling thread's slot, taken at its first scope and given back as the thread ends.
struct SlotLease {
    HangWatchSlot* pSlot = nullptr;

    SlotLease()
    {
        for (HangWatchSlot& slot : g_slots) {
            bool bFree = false;
            if (slot.bTaken.compare_exchange_strong(bFree, true, std::memory_order_relaxed)) {
                slot.nThread.store(static_cast<long>(syscall(SYS_gettid)), std::memory_order_relaxed);
                pSlot = &slot;
                return;
            }
        }
    }
    ~SlotLease()
    {
        if (pSlot == nullptr)
            return;
        pSlot->nDeadline.store(0, std::memory_order_relaxed);
        pSlot->bTaken.store(false, std::memory_order_relaxed);
    }
};

// gdb's "thread apply all bt" of this process on stderr; gdb may take up to kGdbLimit.
void printStacks()
{
    // Where Yama restricts ptrace to ancestors, gdb (a child) may still attach to us.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string strPid = std::to_string(getpid());
    const char* argv[] = {"gdb", "-nx", "-batch", "-p", strPid.c_str(), "-ex", "set pagination off", "-ex", "thread apply all bt", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t gdb = -1;
    const int nError = posix_spawnp(&gdb, "gdb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0) {
        std::fprintf(stderr, "no stacks: gdb could not be started: %s\n", std::strerror(nError));
        return;
    }
    const auto limit = std::chrono::steady_clock::now() + kGdbLimit;
    while (waitpid(gdb, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            std::fprintf(stderr, "no more stacks: gdb took over %lld s\n", static_cast<long long>(kGdbLimit.count()));
            kill(gdb, SIGKILL);
            waitpid(gdb, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(kLook);
    }
}

// Ends the process: nothing of it can be trusted to finish, its destructors least of all.
[[noreturn]] void reportHang(const HangWatchSlot& slot)
{
    const char* szWhat = slot.szWhat.load(std::memory_order_relaxed);
    const long nThread = slot.nThread.load(std::memory_order_relaxed);
    std::fprintf(stderr, "\n[  HANG    ] %s has not returned within %lld ms on thread %ld; every thread's stack follows\n",
                 szWhat != nullptr ? szWhat : "a call", slot.nLimitMs.load(std::memory_order_relaxed), nThread);
    std::fflush(stderr);
    printStacks();
    std::fprintf(stderr, "[  FAILED  ] %s hung (thread %ld)\n", szWhat != nullptr ? szWhat : "a call", nThread);
    std::fflush(stderr);
    std::fflush(stdout);
    _exit(1);
}

[[noreturn]] void watchdog()
{
    for (;;) {
        std::this_thread::sleep_for(kLook);
        const long long nNow = nowNs();
        for (const HangWatchSlot& slot : g_slots) {
            const long long nDeadline = slot.nDeadline.load(std::memory_order_relaxed);
            if (nDeadline != 0 && nNow > nDeadline)
                reportHang(slot);
        }
    }
}

// Started with the first scope, not before main: a process that enters a user namespace must
// do so while it has a single thread.
std::atomic<bool> g_bWatching {false};
std::once_flag g_watchdogStarted;

void startWatchdog()
{
    if (g_bWatching.load(std::memory_order_relaxed))
        return;
    std::call_once(g_watchdogStarted, [] {
        std::thread(&watchdog).detach();
        g_bWatching.store(true, std::memory_order_relaxed);
    });
}

HangWatchSlot* ownSlot()
{
    thread_local SlotLease t_lease;
    return t_lease.pSlot;
}

}

HangWatch::HangWatch(const char* szWhat, std::chrono::milliseconds limit)
    : m_pSlot(ownSlot())
    , m_nOuterDeadline(0)
    , m_nOuterLimitMs(0)
    , m_szOuterWhat(nullptr)
{
    startWatchdog();
    if (m_pSlot == nullptr) {
        std::fprintf(stderr, "HangWatch: no free slot for %s; it goes unwatched\n", szWhat);
        return;
    }
    m_nOuterDeadline = m_pSlot->nDeadline.load(std::memory_order_relaxed);
    m_nOuterLimitMs = m_pSlot->nLimitMs.load(std::memory_order_relaxed);
    m_szOuterWhat = m_pSlot->szWhat.load(std::memory_order_relaxed);
    m_pSlot->szWhat.store(szWhat, std::memory_order_relaxed);
    m_pSlot->nLimitMs.store(limit.count(), std::memory_order_relaxed);
    m_pSlot->nDeadline.store(nowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count(), std::memory_order_relaxed);
}

HangWatch::~HangWatch()
{
    if (m_pSlot == nullptr)
        return;
    m_pSlot->nDeadline.store(m_nOuterDeadline, std::memory_order_relaxed);
    m_pSlot->nLimitMs.store(m_nOuterLimitMs, std::memory_order_relaxed);
    m_pSlot->szWhat.store(m_szOuterWhat, std::memory_order_relaxed);
}
