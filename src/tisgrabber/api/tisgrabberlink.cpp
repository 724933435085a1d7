// SPDX-License-Identifier: LGPL-2.1-or-later
// The exported extra calls of tisgrabberlink.h: a device's link, packet size and bandwidth share, and the links' capacity settings.
#include "tisgrabberlink.h"

#include "bandwidthbudget.h"
#include "firewall.h"
#include "library.h"
#include "linkcapacity.h"
#include "opendevices.h"

#include <net/if.h>

#include <cstddef>
#include <cstring>

static_assert(offsetof(TIS_StreamLink, szInterface) == 16 && offsetof(TIS_StreamLink, nLinkBitsPerSecond) == 32
                  && offsetof(TIS_StreamLink, nPacketDelayTicks) == 72 && sizeof(TIS_StreamLink) == 80,
              "TIS_StreamLink keeps its layout");

namespace {

void fill(const StreamCounters& counters, const BandwidthBudget::LinkView* pView, TIS_StreamLink& link)
{
    link.nPacketBytes = counters.nPacketBytes.load(std::memory_order_relaxed);
    link.nPacketSizeFoundBy = counters.nPacketSizeFoundBy.load(std::memory_order_relaxed);
    link.nPacketDelayTicks = counters.nPacketDelayTicks.load(std::memory_order_relaxed);
    link.nInterfaceMtu = counters.nInterfaceMtu.load(std::memory_order_relaxed);
    link.bFits = 1;
    char szName[IF_NAMESIZE] {};
    const uint32_t nIndex = counters.nInterfaceIndex.load(std::memory_order_relaxed);
    // The struct is zeroed, so the name stays terminated.
    if (nIndex != 0 && if_indextoname(nIndex, szName) != nullptr)
        std::memcpy(link.szInterface, szName, strnlen(szName, sizeof link.szInterface - 1));
    if (pView == nullptr)
        return;
    std::strncpy(link.szInterface, pView->strInterface.c_str(), sizeof link.szInterface - 1);
    link.nLinkBitsPerSecond = pView->capacity.nBitsPerSecond;
    link.nLinkSpeedSource = static_cast<uint32_t>(pView->capacity.source);
    link.nCamerasOnLink = pView->nCameras;
    link.nLinkNeedBitsPerSecond = pView->nLinkNeedBitsPerSecond;
    link.nNeedBitsPerSecond = pView->nNeedBitsPerSecond;
    link.nShareBitsPerSecond = pView->nShareBitsPerSecond;
    link.bFits = pView->bFits ? 1 : 0;
}

}

int32_t TIS_GetStreamLink(const char* szUniqueName, TIS_StreamLink* pLink)
{
    return guarded(__func__, static_cast<int32_t>(0), [&]() -> int32_t {
        if (szUniqueName == nullptr || pLink == nullptr || pLink->nStructSize < sizeof(TIS_StreamLink))
            return 0;
        const std::string strName = Library::deviceId(szUniqueName);
        const auto pCounters = OpenDevices::counters(strName);
        if (pCounters == nullptr)
            return 0;
        TIS_StreamLink link {};
        link.nStructSize = sizeof link;
        BandwidthBudget::LinkView view;
        fill(*pCounters, BandwidthBudget::view(strName, view) ? &view : nullptr, link);
        *pLink = link;
        return 1;
    });
}

int32_t TIS_SetLinkSpeed(const char* szInterface, uint64_t nMegabitsPerSecond)
{
    return guarded(__func__, static_cast<int32_t>(0), [&]() -> int32_t {
        LinkCapacity::set(szInterface != nullptr ? std::string(szInterface, strnlen(szInterface, 64)) : std::string(), nMegabitsPerSecond);
        return 1;
    });
}

int32_t TIS_GetLinkSpeed(const char* szInterface, uint64_t* pnMegabitsPerSecond, uint32_t* pnSource)
{
    return guarded(__func__, static_cast<int32_t>(0), [&]() -> int32_t {
        if (szInterface == nullptr || pnMegabitsPerSecond == nullptr || pnSource == nullptr)
            return 0;
        const LinkCapacity::Capacity capacity = LinkCapacity::of(std::string(szInterface, strnlen(szInterface, IF_NAMESIZE)));
        *pnMegabitsPerSecond = capacity.nBitsPerSecond / 1000000;
        *pnSource = static_cast<uint32_t>(capacity.source);
        return capacity.nBitsPerSecond > 0 ? 1 : 0;
    });
}
