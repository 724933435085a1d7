// StreamSettings: how one device's stream is set up, chosen once when the device opens.
#pragma once

#include <arv.h>

#include <cstdint>

struct StreamCounters;

class StreamSettings {
public:
    static StreamSettings choose(ArvCamera* pCamera);

    // Before any stream exists: receive path and packet size take effect at creation.
    void applyToDevice(ArvCamera* pCamera) const;
    // On a new stream, before acquisition starts; records the path and the socket buffer in
    // the counters, and warns once per open when the kernel granted less than asked.
    void applyToStream(ArvStream* pStream, StreamCounters* pCounters) const;
    // The packet socket delivered nothing: this and every later stream of the open receive
    // through the UDP socket.
    void fallBackToUdp(ArvCamera* pCamera);

    uint32_t receivePath() const;

    bool bLoopback = false;
    bool bResend = false;
    bool bPacketSocket = false;
};
