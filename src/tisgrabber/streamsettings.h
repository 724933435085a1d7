// StreamSettings: how one device's stream is set up, chosen once when the device opens.
#pragma once

#include <arv.h>

class StreamSettings {
public:
    static StreamSettings choose(ArvCamera* pCamera);

    // Before any stream exists: packet socket and packet size take effect at creation.
    void applyToDevice(ArvCamera* pCamera) const;
    // On a new stream, before acquisition starts.
    void applyToStream(ArvStream* pStream) const;

    bool bLoopback = false;
    bool bResend = false;
};
