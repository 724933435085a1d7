// SPDX-License-Identifier: LGPL-2.1-or-later
// ReceiverChoice: the stream receiver the grabber library takes for the devices opened in a scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// The library reads TISGRABBER_RECEIVER at each open: "gvsp", "packet" or "udp". Set before the
// open, on the test's thread, while no other thread of the test reads the environment.
class ReceiverChoice {
public:
    explicit ReceiverChoice(const char* szReceiver)
    {
        if (const char* szBefore = std::getenv(kName))
            m_before = szBefore;
        setenv(kName, szReceiver, 1);
    }
    ~ReceiverChoice()
    {
        if (m_before)
            setenv(kName, m_before->c_str(), 1);
        else
            unsetenv(kName);
    }
    ReceiverChoice(const ReceiverChoice&) = delete;
    ReceiverChoice& operator=(const ReceiverChoice&) = delete;

private:
    static constexpr const char* kName = "TISGRABBER_RECEIVER";
    std::optional<std::string> m_before;
};
