// SPDX-License-Identifier: LGPL-2.1-or-later
// FutexWait: whether a thread of this process sleeps in a futex wait, as it does on a held lock, a join or a condition.
#include "futexwait.h"

#include <fstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace FutexWait {

pid_t currentThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool sleeps(pid_t nThread)
{
    // "running", or the number of the system call it sleeps in followed by its arguments.
    std::ifstream file("/proc/self/task/" + std::to_string(nThread) + "/syscall");
    long nCall = -1;
    return static_cast<bool>(file >> nCall) && nCall == SYS_futex;
}

bool waitUntilAsleep(pid_t nThread, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!sleeps(nThread)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}
