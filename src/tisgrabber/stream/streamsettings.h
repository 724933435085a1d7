// SPDX-License-Identifier: LGPL-2.1-or-later
// StreamSettings: how one device's stream is set up, chosen once when the device opens.
#pragma once

#include <arv.h>

#include <cstdint>
#include <string>

struct SocketBufferSize;
struct StreamCounters;

class StreamSettings {
public:
    // Who receives the stream's packets: the library's own receiver, or Aravis's stream on its
    // packet socket or its UDP socket.
    enum class Receiver { Gvsp, Aravis };

    // The environment's TISGRABBER_RECEIVER picks: "gvsp" (the default), "packet" or "udp";
    // Aravis's packet socket only where the process may open one.
    // Threads: any, under the grabber's operation lock (open), as every member below: the settings are the session's.
    static StreamSettings choose(ArvCamera* pCamera);

    // Before any stream exists: receive path and packet size take effect at creation. The
    // packet size is chosen at the first call of an open, kept at the later ones.
    // Threads: as choose.
    void applyToDevice(ArvCamera* pCamera);
    // On a new stream, before acquisition starts, with its UDP socket (-1 where none was
    // found); records the path and the socket buffer in the counters, and warns once per open
    // when the kernel granted less than asked.
    // Threads: as choose (the host's start or the watch's restart).
    void applyToStream(ArvStream* pStream, int fdStream, StreamCounters* pCounters) const;
    // The packet socket delivered nothing: this and every later stream of the open receive
    // through the UDP socket.
    // Threads: as choose (the watch's restart).
    void fallBackToUdp(ArvCamera* pCamera);
    // The library's receiver could not start: this and every later stream of the open are
    // Aravis's, on the packet socket where the process may open one.
    // Threads: as choose.
    void fallBackToAravis(ArvCamera* pCamera);
    // Records a stream's receive path and socket buffer in the counters, and warns once per
    // open when the kernel granted less than asked.
    // Threads: as choose.
    void record(const SocketBufferSize& size, StreamCounters* pCounters) const;

    // Threads: as choose.
    uint32_t receivePath() const;

private:
    void choosePacketSize(ArvCamera* pCamera);

public:

    Receiver receiver = Receiver::Gvsp;
    bool bLoopback = false;
    bool bResend = false;
    // Of Aravis's stream.
    bool bPacketSocket = false;
    // As chosen at open: IP and UDP headers counted; TIS_PACKET_SIZE_*.
    uint32_t nPacketBytes = 0;
    uint32_t nPacketSizeFoundBy = 0;
    // The host's interface that reaches the camera, and its MTU (0 on loopback).
    std::string strInterface;
    int nInterfaceMtu = 0;
    // What the library's receiver asks for its UDP socket.
    static constexpr int kSocketBufferBytes = 16 * 1024 * 1024;
};
