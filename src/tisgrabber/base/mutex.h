// SPDX-License-Identifier: LGPL-2.1-or-later
// Mutex: the library's mutex, its scoped lock and its condition variable, as Clang's thread-safety analysis sees them.
#pragma once

#include "threadsafety.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// std::mutex carries no annotations in libstdc++; these do, so that what a mutex guards and the
// order the library takes its mutexes in are checked by the compiler.
class TS_CAPABILITY("mutex") Mutex {
public:
    void lock() TS_ACQUIRE() { m_mutex.lock(); }
    void unlock() TS_RELEASE() { m_mutex.unlock(); }

private:
    friend class MutexLock;
    std::mutex m_mutex;
};

// Holds the mutex for its scope; unlock() and lock() let a function wait for another thread
// with the mutex given up and take it again, as the analysis follows.
class TS_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) TS_ACQUIRE(mutex)
        : m_lock(mutex.m_mutex)
    {
    }
    ~MutexLock() TS_RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void unlock() TS_RELEASE() { m_lock.unlock(); }
    void lock() TS_ACQUIRE() { m_lock.lock(); }

private:
    friend class ConditionVariable;
    std::unique_lock<std::mutex> m_lock;
};

// Gives a held mutex up for its scope and takes it again as the scope ends: a function that
// holds its caller's lock waits for another thread so. (The analysis wants the destructor of a
// scoped capability annotated as a release, whichever way its constructor went.)
class TS_SCOPED_CAPABILITY MutexUnlock {
public:
    explicit MutexUnlock(Mutex& mutex) TS_RELEASE(mutex)
        : m_mutex(mutex)
    {
        m_mutex.unlock();
    }
    ~MutexUnlock() TS_RELEASE() { m_mutex.lock(); }
    MutexUnlock(const MutexUnlock&) = delete;
    MutexUnlock& operator=(const MutexUnlock&) = delete;

private:
    Mutex& m_mutex;
};

// Waits without a predicate: the caller loops on its condition, which it reads with the mutex
// held where the analysis can see it (a predicate lambda would hide that).
class ConditionVariable {
public:
    void wait(MutexLock& lock) { m_condition.wait(lock.m_lock); }
    // False once the deadline has passed.
    bool waitUntil(MutexLock& lock, std::chrono::steady_clock::time_point deadline)
    {
        return m_condition.wait_until(lock.m_lock, deadline) == std::cv_status::no_timeout;
    }
    void notifyAll() { m_condition.notify_all(); }

private:
    std::condition_variable m_condition;
};
