// SPDX-License-Identifier: LGPL-2.1-or-later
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
//
// As a camera does, it fires a test packet of the packet size when the host sets the packet
// size register's "fire test packet" bit (and clears the bit), with the IP do-not-fragment
// flag when the register's bit asks for it, and it leaves the gap of the stream channel's
// packet delay register between packets (the fake camera's ticks are nanoseconds). Given its
// own link's speed it also sends no faster than that line rate, as a camera's port does; a
// frame whose time comes while the previous one is still going out is then dropped in the
// camera, its block id passed over.
class FakeCameraStream {
public:
    // nLinkBitsPerSecond 0: as fast as the kernel takes the packets.
    FakeCameraStream(ArvGvFakeCamera* pCamera, const std::string& strAddress, uint64_t nLinkBitsPerSecond = 0);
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
    void answerTestPacket();

    ArvFakeCamera* m_pCamera;
    uint64_t m_nLinkBitsPerSecond;
    int m_nSocket = -1;
    int m_nTestSocket = -1; // test packets, with the do-not-fragment flag as the host asks
    std::string m_strWhy;
    std::atomic<bool> m_bStop {false};
    std::thread m_thread;
};
