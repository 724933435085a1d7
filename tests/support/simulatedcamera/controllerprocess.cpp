// SPDX-License-Identifier: LGPL-2.1-or-later
// ControllerProcess: the vxcontroller helper, another application that controls a camera and streams from it.
#include "controllerprocess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// Starts the helper program with a device id as its argument and follows its progress through a
// pipe on its standard output. The constructor spawns the process and keeps the read end,
// waitForFramesBeyond reads report lines from it until the count is high enough, and the
// destructor kills the process. A failed pipe or spawn is not reported at construction; it shows
// as false from a wait.
extern char** environ;

ControllerProcess::ControllerProcess(const std::string& strDeviceId)
{
    int aPipe[2];
    if (pipe(aPipe) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, aPipe[0]);
    std::string strPath = VXCONTROLLER_PATH;
    std::string strId = strDeviceId;
    std::vector<char*> args {strPath.data(), strId.data(), nullptr};
    if (posix_spawn(&m_pid, args.front(), &actions, nullptr, args.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(aPipe[1]);
    // With the parent's write end closed, the helper's exit gives read() an end of file instead of
    // a wait until the deadline.
    m_fdOutput = aPipe[0];
}

ControllerProcess::~ControllerProcess()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        // Reaps the killed child, which would otherwise stay a zombie.
        waitpid(m_pid, nullptr, 0);
    }
    if (m_fdOutput >= 0)
        ::close(m_fdOutput);
}

bool ControllerProcess::waitForFramesBeyond(unsigned long nFrames, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_nFrames <= nFrames) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd poller {m_fdOutput, POLLIN, 0};
        if (m_fdOutput < 0 || left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char aBuffer[256];
        const ssize_t nRead = read(m_fdOutput, aBuffer, sizeof aBuffer);
        if (nRead <= 0)
            return false;
        m_strPending.append(aBuffer, static_cast<size_t>(nRead));
        // Takes whole lines only: after "frames 12\nfra" the count is 12 and "fra" stays pending
        // for the next read.
        for (size_t nEnd; (nEnd = m_strPending.find('\n')) != std::string::npos; m_strPending.erase(0, nEnd + 1)) {
            if (m_strPending.rfind("frames ", 0) == 0)
                m_nFrames = std::strtoul(m_strPending.c_str() + 7, nullptr, 10);
        }
    }
    return true;
}
