// SPDX-License-Identifier: LGPL-2.1-or-later
// The packet size and bandwidth budget lines of grab's summary, from the link the grabber library tells.
#include "streamlink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

TIS_StreamLink onLink(uint32_t nFoundBy, const char* szInterface, uint32_t nMtu, uint64_t nLinkMbps = 0)
{
    TIS_StreamLink link {};
    link.nStructSize = sizeof link;
    link.nPacketBytes = nFoundBy == TIS_PACKET_SIZE_LOOPBACK ? 16404 : 1500;
    link.nPacketSizeFoundBy = nFoundBy;
    link.nInterfaceMtu = nMtu;
    std::strncpy(link.szInterface, szInterface, sizeof link.szInterface - 1);
    link.nLinkBitsPerSecond = nLinkMbps * 1000000;
    link.nLinkSpeedSource = nLinkMbps > 0 ? TIS_LINK_SPEED_KERNEL : TIS_LINK_SPEED_UNKNOWN;
    link.bFits = 1;
    return link;
}

// Four cameras of 200 Mb/s on a gigabit card, each given a quarter of its 900 usable Mb/s.
TIS_StreamLink shared(bool bFits)
{
    TIS_StreamLink link = onLink(TIS_PACKET_SIZE_TEST_PACKETS, "vxsw0", 9000, 1000);
    link.nCamerasOnLink = 4;
    link.nLinkNeedBitsPerSecond = bFits ? 800000000 : 1200000000;
    link.nNeedBitsPerSecond = bFits ? 200000000 : 300000000;
    link.nShareBitsPerSecond = 225000000;
    link.nPacketDelayTicks = 42380;
    link.bFits = bFits ? 1 : 0;
    return link;
}

struct LinkCase {
    const char* szName;
    TIS_StreamLink link;
    const char* szPacketLine; // empty: none
    const char* szBudgetLine;
};

void PrintTo(const LinkCase& linkCase, std::ostream* pStream)
{
    *pStream << linkCase.szName;
}

const LinkCase kCases[] = {
    {"NoStreamYet", TIS_StreamLink {}, "", ""},
    {"Loopback", onLink(TIS_PACKET_SIZE_LOOPBACK, "", 0),
     "  packet size        16404 bytes, the largest the camera offers, on loopback", ""},
    {"FromTheMtuOnALinkOfUnknownSpeed", onLink(TIS_PACKET_SIZE_MTU, "eth1", 1500),
     "  packet size        1500 bytes, from the MTU (eth1, MTU 1500)",
     "  bandwidth budget   off: the speed of eth1 is unknown; set TISGRABBER_LINK_SPEED=eth1=1000 for a gigabit link"},
    {"InterfaceNotTold", onLink(TIS_PACKET_SIZE_MTU, "", 1500), "  packet size        1500 bytes, from the MTU (MTU 1500)",
     "  bandwidth budget   off: the link's speed is unknown; set it in Mb/s with TISGRABBER_LINK_SPEED"},
    {"SharedWithThreeOthers", shared(true), "  packet size        1500 bytes, found with test packets (vxsw0, MTU 9000)",
     "  bandwidth budget   vxsw0 1000 Mb/s (network card): 4 cameras need 800.0 Mb/s; this camera 200.0 Mb/s, its share "
     "225.0 Mb/s, packet delay 42380 ticks"},
    {"CamerasBeyondTheLink", shared(false), "  packet size        1500 bytes, found with test packets (vxsw0, MTU 9000)",
     "  bandwidth budget   vxsw0 1000 Mb/s (network card): 4 cameras need 1200.0 Mb/s; this camera 300.0 Mb/s, its share "
     "225.0 Mb/s, packet delay 42380 ticks; more than the link carries with the budget's margin: frames are lost in the cameras"},
};

class StreamLinkLineTest : public ::testing::TestWithParam<LinkCase> {};

// Catches a line printed before any stream, a budget line on loopback (where there is no
// link to share), an off budget that does not say what turns it on, and a shared link's line
// that leaves out the other cameras' need, this camera's share or its packet delay.
TEST_P(StreamLinkLineTest, SaysThePacketSizeHowItWasFoundAndTheShareOfTheLink)
{
    EXPECT_EQ(CStreamLink::packetSizeLine(GetParam().link).toStdString(), GetParam().szPacketLine);
    EXPECT_EQ(CStreamLink::budgetLine(GetParam().link).toStdString(), GetParam().szBudgetLine);
}

INSTANTIATE_TEST_SUITE_P(Links, StreamLinkLineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LinkCase>& testInfo) { return std::string(testInfo.param.szName); });

}
