// StreamSource: the stream's trusted sender, the camera's address and source port, and what else reaches the stream port.
#pragma once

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
// not match, the foreign packets, which a thread of ours counts and names once.
// The first packet from the camera's address tells its port. On the UDP path Aravis's thread
// would read it before a peek of ours could, and a later peek can find another sender's
// packet on that address; so that thread is held, before acquisition, until the first packet
// is known. On the packet path the UDP socket is never read; there the ring's filter, which
// checks the camera's address alone, is narrowed to its source port too (PacketFilter).
// Limit: a sender on the camera's address whose packet is the run's first is taken for it.
//
// Aravis's socket, and the packet socket's filter, take GVSP packets of the stream's header
// kind only (GvspHeaderFilter).
class StreamSource {
public:
    // The stream as Aravis receives it.
    struct Stream {
        int fdStream = -1; // the stream's UDP socket (Aravis's), bound to the stream port
        sockaddr_in camera {};
        bool bPacketSocket = false;
        bool bExtendedIds = false;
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

    // Once the stream's socket is connected to the camera's address and port, with acquire:
    // from then on this source reads that socket no more, and another reader may peek at it.
    // Threads: any.
    bool hasSettled() const { return m_bSettled.load(std::memory_order_acquire); }

private:
    StreamSource(ArvStream* pStream, const Stream& stream, int fdForeign, int fdStop, StreamCounters* pCounters);

    // Source thread.
    void run();
    bool settle();
    void narrowPacketFilter() const;
    void countForeign();
    void reportForeign(const sockaddr_in& sender);
    void releaseAravisThread();
    std::string cameraText() const;

    ArvStream* const m_pStream;
    const int m_fdStream;  // Aravis's; not closed here
    const int m_fdForeign; // ours, -1 when it could not be bound
    const int m_fdStop;    // an eventfd that wakes the thread for its stop
    const bool m_bPacketSocket;
    const bool m_bExtendedIds;
    StreamCounters* const m_pCounters;
    std::atomic<bool> m_bStop {false};
    std::atomic<bool> m_bSettled {false};
    std::thread m_thread;
    // The source thread's until it is joined, then the stopping thread's.
    sockaddr_in m_camera; // its port is set once known
    bool m_bHoldsAravisThread = false;
    bool m_bReported = false;
};
