// SPDX-License-Identifier: LGPL-2.1-or-later
// HeldNamespace: a network namespace held open by a child process, and the commands run inside it.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// The child only unshares and waits: between fork and its end it makes system calls alone, as
// a child of a threaded process must. It ends with the process that made it, however that
// ends, and the namespace with it.
class HeldNamespace {
public:
    HeldNamespace();
    ~HeldNamespace();
    HeldNamespace(const HeldNamespace&) = delete;
    HeldNamespace& operator=(const HeldNamespace&) = delete;

    bool isHeld() const { return m_holder > 0 && m_bHeld; }
    pid_t holder() const { return m_holder; }
    // As nsenter --net= and ip's netns take it.
    std::string path() const;
    // The command inside the namespace; false, with the command in strWhy, when it fails.
    bool run(const std::vector<std::string>& command, std::string& strWhy) const;

private:
    pid_t m_holder = -1;
    bool m_bHeld = false;
};

// Runs the command (searched on PATH) and waits for it: false, with the command in strWhy,
// unless it exits with 0.
bool runCommand(const std::vector<std::string>& command, std::string& strWhy);
