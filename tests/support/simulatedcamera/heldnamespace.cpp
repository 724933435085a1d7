// SPDX-License-Identifier: LGPL-2.1-or-later
// HeldNamespace: a network namespace held open by a child process, and the commands run inside it.
#include "heldnamespace.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

HeldNamespace::HeldNamespace()
{
    int aPipe[2];
    if (pipe(aPipe) != 0)
        return;
    m_holder = fork();
    if (m_holder == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(aPipe[0]);
        const char cResult = ::unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
        [[maybe_unused]] const ssize_t nWritten = ::write(aPipe[1], &cResult, 1);
        for (;;)
            ::pause();
    }
    ::close(aPipe[1]);
    char cResult = 'n';
    m_bHeld = m_holder > 0 && ::read(aPipe[0], &cResult, 1) == 1 && cResult == 'y';
    ::close(aPipe[0]);
}

HeldNamespace::~HeldNamespace()
{
    if (m_holder > 0) {
        ::kill(m_holder, SIGKILL);
        waitpid(m_holder, nullptr, 0);
    }
}

std::string HeldNamespace::path() const
{
    return "/proc/" + std::to_string(m_holder) + "/ns/net";
}

bool HeldNamespace::run(const std::vector<std::string>& command, std::string& strWhy) const
{
    std::vector<std::string> entered = {"nsenter", "--net=" + path()};
    entered.insert(entered.end(), command.begin(), command.end());
    return runCommand(entered, strWhy);
}

bool runCommand(const std::vector<std::string>& command, std::string& strWhy)
{
    std::vector<char*> args;
    for (const std::string& strArg : command)
        args.push_back(const_cast<char*>(strArg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int nError = posix_spawnp(&pid, args.front(), nullptr, nullptr, args.data(), environ);
    int nStatus = 0;
    if (nError == 0 && waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0)
        return true;
    strWhy = "failed:";
    for (const std::string& strArg : command)
        strWhy += " " + strArg;
    return false;
}
