// SPDX-License-Identifier: LGPL-2.1-or-later
// ControllerProcess: the vxcontroller helper, another application that controls a camera and streams from it.
#pragma once

#include <chrono>
#include <string>

#include <sys/types.h>

class ControllerProcess {
public:
    explicit ControllerProcess(const std::string& strDeviceId);
    ~ControllerProcess();
    ControllerProcess(const ControllerProcess&) = delete;
    ControllerProcess& operator=(const ControllerProcess&) = delete;

    // Waits until the helper reports more than nFrames received frames; false when it did not
    // within the limit (it never took control, or stopped receiving).
    bool waitForFramesBeyond(unsigned long nFrames, std::chrono::seconds limit = std::chrono::seconds(20));
    // The count of the last report read.
    unsigned long frames() const { return m_nFrames; }

private:
    pid_t m_pid = -1;
    int m_fdOutput = -1;
    std::string m_strPending;
    unsigned long m_nFrames = 0;
};
