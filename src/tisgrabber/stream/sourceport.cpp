// SPDX-License-Identifier: LGPL-2.1-or-later
// SourcePort: which source port a camera's stream comes from: learnt from a leader, and followed when the camera moves to another.
#include "sourceport.h"

#include "gvsppacket.h"
#include "logging.h"

namespace SourcePort {

uint16_t fromRegister(ArvCamera* pCamera)
{
    constexpr guint64 kStreamChannelSourcePort = 0x0D1C;
    guint32 nValue = 0;
    GError* error = nullptr;
    if (!arv_device_read_register(arv_camera_get_device(pCamera), kStreamChannelSourcePort, &nValue, &error)) {
        // Optional: a camera without it answers an error at each start, which is no fault.
        qCDebug(lcGrabber, "the camera tells no stream source port: %s", error != nullptr ? error->message : "no answer");
        g_clear_error(&error);
        return 0;
    }
    return static_cast<uint16_t>(nValue & 0xFFFF);
}

namespace {

std::optional<GvspHeader> streamHeader(const uint8_t* pDatagram, size_t nLength, bool bExtendedIds)
{
    std::optional<GvspHeader> header = parseGvspHeader(pDatagram, nLength);
    if (!header || header->bExtended != bExtendedIds || header->isError() || (!bExtendedIds && header->nBlockId == 0))
        return std::nullopt;
    return header;
}

}

bool isStreamPacket(const uint8_t* pDatagram, size_t nLength, bool bExtendedIds)
{
    const std::optional<GvspHeader> header = streamHeader(pDatagram, nLength, bExtendedIds);
    return header && header->nContentType >= kGvspLeader && header->nContentType <= kGvspPayload;
}

bool isLeader(const uint8_t* pDatagram, size_t nLength, bool bExtendedIds)
{
    const std::optional<GvspHeader> header = streamHeader(pDatagram, nLength, bExtendedIds);
    return header && header->nContentType == kGvspLeader;
}

bool Change::offer(uint16_t nPort, const uint8_t* pDatagram, size_t nLength, bool bExtendedIds, Clock::time_point lastHeard,
                   Clock::time_point now)
{
    if (!isLeader(pDatagram, nLength, bExtendedIds))
        return false;
    if (nPort != m_nPort) {
        m_nPort = nPort;
        m_nLeaders = 0;
    }
    if (++m_nLeaders < kLeadersToFollow || now - lastHeard < kQuiet)
        return false;
    forget();
    return true;
}

}
