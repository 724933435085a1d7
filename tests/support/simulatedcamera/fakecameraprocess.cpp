// SPDX-License-Identifier: LGPL-2.1-or-later
// FakeCameraProcess: the vxfakecam helper run as a child process, so a test can kill the device.
#include "fakecameraprocess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Spawns the helper with its standard output on a pipe and waits in the constructor for its first
// line, which decides whether it is ready. After that the pid is the state everything hangs on:
// signals go out only while it is positive, and kill() sets it back to -1, so the destructor can
// call it again.
extern char** environ;

namespace {

// A generous wait for a loaded machine; the helper is normally ready within milliseconds.
constexpr int kReadyTimeoutMs = 20000;

}

FakeCameraProcess::FakeCameraProcess(const std::string& strAddress, const std::string& strSerial, Pace pace,
                                     const std::string& strNetworkNamespace, Stream stream, const std::vector<std::string>& options)
    : m_strSerial(strSerial)
{
    int aPipe[2];
    if (pipe(aPipe) != 0) {
        m_strWhy = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, aPipe[0]);
    std::vector<std::string> command;
    if (!strNetworkNamespace.empty())
        command = {"nsenter", "--net=" + strNetworkNamespace};
    command.insert(command.end(), {VXFAKECAM_PATH, strAddress, strSerial});
    if (pace == Pace::Realtime)
        command.emplace_back("realtime");
    if (stream == Stream::Own)
        command.emplace_back("own-stream");
    command.insert(command.end(), options.begin(), options.end());
    std::vector<char*> args;
    for (std::string& strArg : command)
        args.push_back(strArg.data());
    args.push_back(nullptr);
    const int nError = posix_spawnp(&m_pid, args.front(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(aPipe[1]);
    if (nError != 0) {
        m_pid = -1;
        m_strWhy = std::string("spawning vxfakecam: ") + std::strerror(nError);
        ::close(aPipe[0]);
        return;
    }

    std::string strOutput;
    pollfd poller {aPipe[0], POLLIN, 0};
    while (strOutput.find('\n') == std::string::npos && poll(&poller, 1, kReadyTimeoutMs) > 0) {
        char aBuffer[256];
        const ssize_t nRead = read(aPipe[0], aBuffer, sizeof aBuffer);
        if (nRead <= 0)
            break;
        strOutput.append(aBuffer, static_cast<size_t>(nRead));
    }
    ::close(aPipe[0]);
    m_bReady = strOutput.rfind("ready ", 0) == 0;
    if (!m_bReady)
        m_strWhy = "vxfakecam did not get ready: '" + strOutput + "'";
}

FakeCameraProcess::~FakeCameraProcess()
{
    kill();
}

void FakeCameraProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    // Reaps the child, so on return it is gone and its sockets are closed. SIGKILL also ends a
    // frozen helper.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

void FakeCameraProcess::freeze()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGSTOP);
}

void FakeCameraProcess::thaw()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGCONT);
}
