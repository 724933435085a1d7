// SPDX-License-Identifier: LGPL-2.1-or-later
// FutexWait: whether a thread of this process sleeps in a futex wait, as it does on a held lock, a join or a condition.
#pragma once

#include <chrono>

#include <sys/types.h>

// Lets a test act once another thread has gone to sleep inside a call, as on a lock or a join
// the call must wait for, rather than after a guessed time: /proc/self/task/TID/syscall shows
// the system call a sleeping thread is in.
namespace FutexWait {

// The calling thread's id, as /proc/self/task names it.
pid_t currentThread();
// Whether the thread sleeps in the futex call now.
bool sleeps(pid_t nThread);
// Until it does; false once the limit, which only bounds a hang, has passed.
bool waitUntilAsleep(pid_t nThread, std::chrono::milliseconds limit = std::chrono::seconds(30));

}
