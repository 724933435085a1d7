// SourcePort: which source port a camera's stream comes from: learnt from a leader, and followed when the camera moves to another.
#include "sourceport.h"

#include "gvsppacket.h"

namespace SourcePort {

bool isLeader(const uint8_t* pDatagram, size_t nLength, bool bExtendedIds)
{
    const std::optional<GvspHeader> header = parseGvspHeader(pDatagram, nLength);
    return header && header->bExtended == bExtendedIds && header->nContentType == kGvspLeader && !header->isError()
        && (bExtendedIds || header->nBlockId != 0);
}

bool Change::offer(uint16_t nPort, const uint8_t* pDatagram, size_t nLength, bool bExtendedIds, uint64_t nHeard)
{
    if (!isLeader(pDatagram, nLength, bExtendedIds))
        return false;
    if (nPort != m_nPort || nHeard != m_nHeard) {
        m_nPort = nPort;
        m_nHeard = nHeard;
        m_nLeaders = 0;
    }
    if (++m_nLeaders < kLeadersToFollow)
        return false;
    forget();
    return true;
}

}
