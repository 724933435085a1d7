// SPDX-License-Identifier: LGPL-2.1-or-later
// CInterruptFlag: a signal handler that only sets a flag.
#include "interruptflag.h"

#include <csignal>

namespace {

// Turns SIGINT and SIGTERM into a flag that isRaised() reads and nothing here clears.
volatile std::sig_atomic_t s_nRaised = 0;

extern "C" void onInterrupt(int)
{
    s_nRaised = 1;
}

} // namespace

void CInterruptFlag::install()
{
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    // SA_RESTART resumes certain interrupted system calls instead of failing them with EINTR.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool CInterruptFlag::isRaised()
{
    return s_nRaised != 0;
}
