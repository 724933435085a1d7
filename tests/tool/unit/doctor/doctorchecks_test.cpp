// SPDX-License-Identifier: LGPL-2.1-or-later
// The doctor's checks on facts made by hand: which settings are findings, and the command each names.
#include "doctorchecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

constexpr uint32_t kHost = 0xC0A80101;   // 192.168.1.1
constexpr uint32_t kCamera = 0xC0A80102; // 192.168.1.2

HostInterface link(int nMtu = 1500, int nSpeed = 1000)
{
    HostInterface interface;
    interface.strName = QStringLiteral("eth1");
    interface.nAddress = kHost;
    interface.nPrefix = 24;
    interface.nMtu = nMtu;
    interface.nSpeedMbps = nSpeed;
    // As the grabber library takes a network card's speed for its bandwidth budget.
    interface.nLinkMbps = nSpeed > 0 ? static_cast<uint64_t>(nSpeed) : 0;
    interface.strLinkSource = QStringLiteral("network card");
    return interface;
}

HostInterface loopback()
{
    HostInterface interface = link(65536, -1);
    interface.strName = QStringLiteral("lo");
    interface.bLoopback = true;
    return interface;
}

// A 1 MB frame 30 times a second in packets of 1500 bytes: 264.7 Mb/s on the wire.
CameraFacts camera(uint32_t nPacket = 1500, double dRate = 30, const char* szName = "Cam-1")
{
    CameraFacts facts;
    facts.strName = QLatin1String(szName);
    facts.strAddress = QStringLiteral("192.168.1.2");
    facts.nAddress = kCamera;
    facts.nSubnetMask = 0xFFFFFF00;
    facts.nPacketBytes = nPacket;
    facts.nPayloadBytes = 1u << 20;
    facts.dFrameRate = dRate;
    return facts;
}

HostFacts host(uint64_t nRmemMax = 16u << 20, bool bNetAdmin = false)
{
    HostFacts facts;
    facts.interfaces << link();
    facts.nRmemMax = nRmemMax;
    facts.bNetAdmin = bNetAdmin;
    return facts;
}

struct CheckCase {
    const char* szName;
    std::function<QList<Finding>()> check;
    const char* szFix; // empty: no finding
};

void PrintTo(const CheckCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

HostInterface rpFiltered(int nOwn, int nAll)
{
    HostInterface interface = link();
    interface.nRpFilterOwn = nOwn;
    interface.nRpFilterAll = nAll;
    interface.nRpFilter = std::max(nOwn, nAll);
    return interface;
}

const CheckCase kCases[] = {
    {"PacketsTheMtuCarries", [] { return DoctorChecks::mtu(link(1500), {camera(1500)}); }, ""},
    {"PacketsAboveTheMtu", [] { return DoctorChecks::mtu(link(1500), {camera(9000)}); }, "ip link set dev eth1 mtu 9000"},
    {"BufferAsAskedWithinRmemMax", [] { return DoctorChecks::socketBuffer(host(16u << 20), {camera()}); }, ""},
    {"BufferAsAskedWithNetAdmin", [] { return DoctorChecks::socketBuffer(host(212992, true), {camera()}); }, ""},
    {"BufferBelowTwoFrames", [] { return DoctorChecks::socketBuffer(host(212992), {camera()}); },
     "sysctl -w net.core.rmem_max=16777216"},
    {"BufferBelowWhatTheLibraryAsksWithoutCameras", [] { return DoctorChecks::socketBuffer(host(212992), {}); },
     "sysctl -w net.core.rmem_max=16777216"},
    {"RpFilterLoose", [] { return DoctorChecks::rpFilter(rpFiltered(2, 0)); }, ""},
    {"RpFilterStrictOnTheInterface", [] { return DoctorChecks::rpFilter(rpFiltered(1, 0)); }, "sysctl -w net.ipv4.conf.eth1.rp_filter=2"},
    {"RpFilterStrictForAll", [] { return DoctorChecks::rpFilter(rpFiltered(0, 1)); }, "sysctl -w net.ipv4.conf.all.rp_filter=2"},
    {"LinkCarriesTheStreams", [] { return DoctorChecks::linkSpeed(link(1500, 1000), {camera(1500, 30), camera(1500, 30, "Cam-2")}); }, ""},
    {"LinkSlowerThanTheStreams", [] { return DoctorChecks::linkSpeed(link(1500, 1000), {camera(1500, 100), camera(1500, 100, "Cam-2")}); },
     "vxcam set --device Cam-1 AcquisitionFrameRate=50.9 && vxcam set --device Cam-2 AcquisitionFrameRate=50.9"},
    // 2 x 485.3 Mb/s: below the link's speed, above the 90 % its bandwidth budget shares out.
    {"StreamsBeyondTheBudgetsShareOfTheLink",
     [] { return DoctorChecks::linkSpeed(link(1500, 1000), {camera(1500, 55), camera(1500, 55, "Cam-2")}); },
     "vxcam set --device Cam-1 AcquisitionFrameRate=50.9 && vxcam set --device Cam-2 AcquisitionFrameRate=50.9"},
    {"OneCameraBeyondTheLink", [] { return DoctorChecks::linkSpeed(link(1500, 100), {camera(1500, 30)}); },
     "vxcam set --device Cam-1 AcquisitionFrameRate=10.1"},
    {"LinkOfUnknownSpeed", [] { return DoctorChecks::linkSpeed(link(1500, -1), {camera(1500, 1000)}); }, ""},
    {"CamerasSharingALinkOfUnknownSpeed", [] { return DoctorChecks::linkSpeed(link(1500, -1), {camera(), camera(1500, 30, "Cam-2")}); },
     "export TISGRABBER_LINK_SPEED=eth1=1000"},
    {"CamerasSharingTheLoopback", [] { return DoctorChecks::linkSpeed(loopback(), {camera(), camera(1500, 30, "Cam-2")}); }, ""},
    {"CameraInTheSubnet", [] { return DoctorChecks::subnet(camera(), host(), 0, 0); }, ""},
    {"CameraOutsideTheSubnetBehindARoute",
     [] {
         CameraFacts outside = camera();
         outside.nAddress = 0x0A630002; // 10.99.0.2
         outside.strAddress = QStringLiteral("10.99.0.2");
         return DoctorChecks::subnet(outside, host(), -1, 0);
     },
     "ip addr add 10.99.0.1/24 dev eth1"},
    {"CameraOutsideEverySubnetWithoutARoute",
     [] {
         CameraFacts outside = camera();
         outside.nAddress = 0x0A630001; // 10.99.0.1, the first of its subnet
         outside.nSubnetMask = 0xFFFF0000;
         return DoctorChecks::subnet(outside, host(), -1, -1);
     },
     "ip addr add 10.99.0.2/16 dev eth1"},
};

class DoctorCheckTest : public ::testing::TestWithParam<CheckCase> {};

// Catches a setting that breaks streams passed as fine, a fine one reported, and a finding
// whose command would not fix it.
TEST_P(DoctorCheckTest, FindsWhatBreaksStreamsWithTheCommandThatFixesIt)
{
    const QList<Finding> findings = GetParam().check();
    const std::string fix = GetParam().szFix;
    if (fix.empty()) {
        EXPECT_TRUE(findings.isEmpty()) << findings.value(0).strText.toStdString();
        return;
    }
    ASSERT_EQ(findings.size(), 1);
    EXPECT_TRUE(findings[0].bProblem);
    EXPECT_EQ(findings[0].strFix.toStdString(), fix) << findings[0].strText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Checks, DoctorCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& testInfo) { return std::string(testInfo.param.szName); });

// Catches the packet socket's capability reported as a problem where nobody asked for that
// receiver, and not reported where it was asked for and cannot be had.
TEST(DoctorReceiversTest, TheCapabilityIsAProblemOnlyForThePacketSocketAskedFor)
{
    HostFacts facts = host();
    ASSERT_EQ(DoctorChecks::receivers(facts).size(), 1);
    EXPECT_FALSE(DoctorChecks::receivers(facts)[0].bProblem);
    facts.strReceiver = QStringLiteral("packet");
    EXPECT_TRUE(DoctorChecks::receivers(facts)[0].bProblem);
    facts.bNetRaw = true;
    EXPECT_FALSE(DoctorChecks::receivers(facts)[0].bProblem);
}

}
