// FakeCameraStream: a fake camera's free-running stream sent by a thread of ours with sendmmsg, in place of Aravis's.
#pragma once

#include <arv.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

// Aravis's fake camera builds each frame's pattern pixel by pixel and sends its packets one
// call each, which costs a benchmark's machine more than any receiver and wanders in pace.
// This leaves the camera's registers and control channel to Aravis, silences its stream (all
// its stream packets dropped, no pattern drawn), and sends the same GVSP itself: standard ids,
// leader, data packets of the packet size the host set, trailer with the height, the frame's
// packets in batches of sendmmsg from one fixed frame of bytes, at the frame period of the
// camera's registers, from the camera's address. It does not resend, and it sends nothing in
// trigger mode (Aravis's thread takes the software triggers).
class FakeCameraStream {
public:
    FakeCameraStream(ArvGvFakeCamera* pCamera, const std::string& strAddress);
    ~FakeCameraStream();
    FakeCameraStream(const FakeCameraStream&) = delete;
    FakeCameraStream& operator=(const FakeCameraStream&) = delete;

    // False, with the reason, when no socket could be had on the camera's address.
    bool isRunning() const { return m_nSocket >= 0; }
    const std::string& why() const { return m_strWhy; }
    // The name of the thread that sends.
    static constexpr const char* kThreadName = "vxstream";
    // Byte nIndex of every frame it sends.
    static uint8_t patternByte(size_t nIndex) { return static_cast<uint8_t>(nIndex * 7 + nIndex / 4096); }

private:
    void run();

    ArvFakeCamera* m_pCamera;
    int m_nSocket = -1;
    std::string m_strWhy;
    std::atomic<bool> m_bStop {false};
    std::thread m_thread;
};
