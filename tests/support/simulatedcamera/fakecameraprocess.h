// SPDX-License-Identifier: LGPL-2.1-or-later
// FakeCameraProcess: the vxfakecam helper run as a child process, so a test can kill the device.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

class FakeCameraProcess {
public:
    enum class Pace { Normal, Realtime };
    // Who sends the free-running stream: Aravis's fake camera, or FakeCameraStream (cheaper).
    enum class Stream { Aravis, Own };

    // With a network namespace (a /proc/PID/ns/net path) the helper runs inside it. Options
    // are vxfakecam's further words ("test-packets", "link-mbps=N").
    FakeCameraProcess(const std::string& strAddress, const std::string& strSerial, Pace pace = Pace::Normal,
                      const std::string& strNetworkNamespace = {}, Stream stream = Stream::Aravis,
                      const std::vector<std::string>& options = {});
    ~FakeCameraProcess();
    FakeCameraProcess(const FakeCameraProcess&) = delete;
    FakeCameraProcess& operator=(const FakeCameraProcess&) = delete;

    // True once the helper printed its ready line; otherwise why() says what it printed instead.
    bool isReady() const { return m_bReady; }
    const std::string& why() const { return m_strWhy; }
    std::string name() const { return "Aravis-Fake-" + m_strSerial; }

    // SIGKILL, as a pulled cable or a crashed camera: no goodbye on the wire.
    void kill();
    // SIGSTOP and SIGCONT: a camera that stops answering and later goes on where it was, with
    // what came in meanwhile waiting in its sockets.
    void freeze();
    void thaw();

private:
    std::string m_strSerial;
    std::string m_strWhy;
    pid_t m_pid = -1;
    bool m_bReady = false;
};
