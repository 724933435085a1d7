// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspReceiver: a stream's receive thread, which reads GVSP packets with recvmmsg straight into frame buffers.
#pragma once

#include "gvspassembler.h"
#include "gvspframe.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// One thread per stream reads the camera's packets in batches, each payload into the frame
// buffer at the place of the packet expected next, which a GvspAssembler plans and whose frames
// it puts together; a packet that came in another order is moved once its header is read. Only datagrams from the camera's address and source port
// reach a frame: the socket is connected to the camera (to its address until its first
// packet tells its port, then to both), and a second socket of ours bound beside it takes
// and counts what anyone else sends there. A few frames are kept in progress, so packets
// reordered across a frame's end and late trailers still count; frames are handed on in
// block order, each once it is whole, or incomplete when it times out or its buffer is
// needed. Lost packets are asked again (GVCP PACKETRESEND) where the camera resends.
// The camera's port is learnt anew at each resume, from its first GVSP packet (never from an
// empty or malformed datagram) or from the port the caller knows; a camera whose leaders come from
// another port while its own is quiet is followed there (SourcePort).
// Limit: a sender on the camera's address whose packet is the run's first is taken for it,
// unless the caller knows the camera's port.
class GvspReceiver {
public:
    struct Config {
        // UDP, bound to the stream port the camera was told, not connected; the receiver
        // owns it from start() on (closed there too when it fails) and connects it.
        int fdSocket = -1;
        sockaddr_in camera {}; // the camera's address; sin_port 0 until its first packet tells it
        uint32_t nPayloadBytes = 0; // the camera's payload size: each frame buffer's
        uint32_t nPacketBytes = 0;  // negotiated packet size, counting IP, UDP and GVSP headers
        bool bExtendedIds = false;
        // Frames in progress at once, 2 to 64; with resend enough for the frames that pass
        // while a lost packet is asked for (nMissingAfterMs and the camera's answer).
        uint32_t nBuffers = 4;
        bool bResend = false;       // ask for lost packets (the camera's capability)
        uint16_t nChannel = 0;      // stream channel index, for resend requests
        int nSocketBufferBytes = 0; // SO_RCVBUF asked; 0 leaves the system's
        uint16_t nControlPort = 3956;   // where resend requests go, on the camera's address
        uint32_t nMissingAfterMs = 20;  // a packet is asked for this long after a later one came
        uint32_t nFrameTimeoutMs = 100; // an unfinished frame is handed on this long after its last packet
        // Counted there too as they come, beside foreignPackets(): the open's counters, which
        // show them also while no frame reaches the host. Outlives the receiver.
        std::atomic<uint64_t>* pForeignPackets = nullptr;
    };
    // Runs on the receive thread; the frame's memory is the receiver's again once it returns.
    // It may call pause() and resume(), never stop().
    using FrameHandler = std::function<void(const GvspFrame&)>;

    // Starts the receive thread; null, with a warning, when it cannot (bad config, sockets).
    // Threads: any.
    static std::unique_ptr<GvspReceiver> start(const Config& config, FrameHandler handler);

    ~GvspReceiver();
    GvspReceiver(const GvspReceiver&) = delete;
    GvspReceiver& operator=(const GvspReceiver&) = delete;

    // Wakes the thread and joins it; idempotent. Threads: any but the receive thread.
    void stop();
    // Paused, the thread drains the socket and drops what it reads; a handler call already
    // running goes on (whoever must wait for it keeps a gate of its own: the library's
    // DeliveryGate). resume() forgets the frames in progress and starts again at the next
    // leader, from nCameraPort where the caller knows the camera's source port (its register),
    // else from the port of the camera's first packet. Threads: any, the receive thread inside the handler
    // included.
    void pause();
    void resume(uint16_t nCameraPort = 0);

    // SO_RCVBUF granted, in the terms asked (the kernel reports twice its own figure); 0 when
    // none was asked or sizing failed. Threads: any.
    int grantedSocketBuffer() const { return m_nGrantedSocketBuffer; }

    // Counters, readable from any thread while the receiver runs. Threads: any, each below.
    uint64_t framesHandedOn() const { return m_nFramesHandedOn.load(std::memory_order_relaxed); }
    uint64_t foreignPackets() const { return m_nForeignPackets.load(std::memory_order_relaxed); }
    // Datagrams the kernel dropped because the socket's buffer was full. Threads: any.
    uint64_t kernelDropped() const { return m_nKernelDropped.load(std::memory_order_relaxed); }
    uint64_t resendRequests() const { return m_nResendRequests.load(std::memory_order_relaxed); }
    uint64_t resentPackets() const { return m_assembled.nResent.load(std::memory_order_relaxed); }
    // Datagrams of the camera's taken in; packets of the frames handed on that never came;
    // resent packets that filled a hole. Threads: any.
    uint64_t receivedPackets() const { return m_assembled.nReceived.load(std::memory_order_relaxed); }
    uint64_t missingPackets() const { return m_assembled.nMissing.load(std::memory_order_relaxed); }
    uint64_t recoveredPackets() const { return m_assembled.nRecovered.load(std::memory_order_relaxed); }
    // Late, duplicate, of the other header kind, unknown content, cut below a header. Threads: any.
    uint64_t ignoredPackets() const { return m_assembled.nIgnored.load(std::memory_order_relaxed); }
    // Error status (bit 15), such as a camera's "packet unavailable" for a resend. Threads: any.
    uint64_t errorPackets() const { return m_assembled.nErrors.load(std::memory_order_relaxed); }
    // Reads that found datagrams, and the datagrams they held (a GRO train counts its segments). Threads: any.
    uint64_t reads() const { return m_nReads.load(std::memory_order_relaxed); }
    uint64_t segments() const { return m_nSegments.load(std::memory_order_relaxed); }
    // Of the messages read, those that held a GRO train of more than one datagram. Threads: any.
    uint64_t trains() const { return m_nTrains.load(std::memory_order_relaxed); }
    // The camera's source port once its first packet came, else 0. Threads: any.
    uint16_t cameraPort() const { return m_nCameraPort.load(std::memory_order_relaxed); }

private:
    class Receive;

    GvspReceiver() = default;
    // Receive thread: calls the handler unless paused.
    void handOn(const GvspFrame& frame);

    std::unique_ptr<Receive> m_pReceive; // the receive thread's state, touched by it alone
    FrameHandler m_handler;
    std::thread m_thread;
    int m_fdStop = -1; // an eventfd that wakes the thread for its stop
    std::atomic<bool> m_bStop {false};
    std::atomic<bool> m_bPaused {false};
    std::atomic<uint32_t> m_nResumes {0}; // the thread forgets its frames when this moves
    std::atomic<uint16_t> m_nResumePort {0}; // the port a resume knows, 0 for none; before m_nResumes
    int m_fdStream = -1; // the receive thread's socket, connected anew by a resume
    sockaddr_in m_cameraAddress {}; // the camera's address, port 0
    int m_nAskedSocketBuffer = 0;
    int m_nGrantedSocketBuffer = 0;
    std::atomic<uint64_t> m_nFramesHandedOn {0};
    std::atomic<uint64_t> m_nForeignPackets {0};
    std::atomic<uint64_t> m_nKernelDropped {0};
    std::atomic<uint64_t> m_nReads {0};
    std::atomic<uint64_t> m_nSegments {0};
    std::atomic<uint64_t> m_nTrains {0};
    std::atomic<uint64_t> m_nResendRequests {0};
    GvspAssembler::Counts m_assembled;
    std::atomic<uint16_t> m_nCameraPort {0};
};
