// SPDX-License-Identifier: LGPL-2.1-or-later
// StreamSource: the stream's trusted sender, the camera's address and source port, and what else reaches the stream port.
#pragma once

#include "sourceport.h"

#include <arv.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

struct StreamCounters;

// Aravis takes every datagram on the stream port for the camera's: another sender's
// well-formed frame reaches the host, and its block id, once ahead, makes Aravis drop the
// camera's frame of that id as late. So the stream's UDP socket is connected to the camera:
// to its address (any port) before acquisition, then, from the camera's first packet, to its
// source port too. A socket of ours bound to the same port gets what the connected one does
// not match, the foreign packets, which a thread of ours counts and names once a run.
// The first GVSP packet from the camera's address tells its port (SourcePort), never an empty
// or malformed datagram, which any process on that address may send. On the UDP path Aravis's
// thread would read it before a peek of ours could, and a later peek can find another sender's
// packet on that address; so that thread is held, before acquisition, until the port is known.
// On the packet path the UDP socket is never read; there the ring's filter, which checks the
// camera's address alone, is narrowed to its source port too (PacketFilter).
// Each start learns the port anew (a camera may open its stream socket anew at each
// AcquisitionStart), from the camera's source port register where it tells one; and a camera
// whose leaders come from another port while its own has gone quiet is followed there, with
// one warning a run.
// Limit: a sender on the camera's address whose packet is the run's first is taken for it,
// unless the camera's register tells its port.
class StreamSource {
public:
    // The stream as Aravis receives it.
    struct Stream {
        int fdStream = -1; // the stream's UDP socket (Aravis's), bound to the stream port
        sockaddr_in camera {};
        bool bPacketSocket = false;
        bool bExtendedIds = false;
        // Where the stream thread notes each buffer of the camera's packets: its port is not
        // quiet. The stream's, outliving the source.
        SourcePort::Change::Heard* pHeard = nullptr;
    };

    // Before acquisition starts. Null, with a warning, where the stream cannot be guarded; it
    // then streams as before.
    // Threads: host or watch, while the stream is made (LiveStream::create).
    static std::unique_ptr<StreamSource> start(ArvStream* pStream, const Stream& stream, StreamCounters* pCounters);

    // Stops and joins the thread, before the stream is released.
    // Threads: whoever releases the stream, never Aravis's stream thread.
    ~StreamSource();
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    // Joins the thread and lets Aravis's go where it was still held; from the threads that
    // release the stream, never from Aravis's; idempotent.
    // Threads: whoever releases the stream, never Aravis's stream thread.
    void stop();
    // Before acquisition starts again: the run takes the camera's source port anew, nKnownPort
    // where the camera's register tells it (0 where not), else from its first packet. From
    // Aravis's own thread (bOnStreamThread, inside a frame callback) Aravis's thread cannot be
    // held on the UDP path: the port kept is followed once the camera's leaders come from
    // another.
    // Threads: host, or the stream thread inside its frame callback; under the operation lock.
    void beginRun(uint16_t nKnownPort, bool bOnStreamThread);

    // Once the stream's socket is connected to the camera's address and port, with acquire:
    // from then on this source reads that socket no more, and another reader may peek at it.
    // Threads: any.
    bool hasSettled() const { return m_bSettled.load(std::memory_order_acquire); }

private:
    StreamSource(ArvStream* pStream, const Stream& stream, int fdForeign, int fdStop, StreamCounters* pCounters);

    // With the source thread stopped: the stream socket taken from the camera's address alone
    // (nPort 0, then learnt) or from its port too, and the thread started.
    bool connectTo(uint16_t nPort);
    void dropQueued() const;
    uint16_t localPort() const;
    void startThread();
    // Source thread.
    void run();
    bool settle();
    void narrowPacketFilter() const;
    void countForeign();
    void follow(uint16_t nPort);
    void reportForeign(const sockaddr_in& sender);
    void releaseAravisThread();
    std::string cameraText() const;

    ArvStream* const m_pStream;
    const int m_fdStream;  // Aravis's; not closed here
    const int m_fdForeign; // ours, -1 when it could not be bound
    const int m_fdStop;    // an eventfd that wakes the thread for its stop
    const bool m_bPacketSocket;
    const bool m_bExtendedIds;
    SourcePort::Change::Heard* const m_pHeard;
    StreamCounters* const m_pCounters;
    std::atomic<bool> m_bStop {false};
    std::atomic<bool> m_bSettled {false};
    std::thread m_thread;
    // The source thread's until it is joined, then the stopping thread's.
    sockaddr_in m_camera; // its port is set once known
    bool m_bHoldsAravisThread = false;
    bool m_bReported = false;
    bool m_bReportedMove = false;
    bool m_bPortFromRegister = false; // then no other port is followed

    SourcePort::Change m_change;
};
