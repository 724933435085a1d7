// SPDX-License-Identifier: LGPL-2.1-or-later
// `vxcam grab`'s summary and JSON on the packet size chosen, how it was found, and the link's bandwidth budget, on a camera behind a veth link.
#include "testnetwork.h"
#include "vethcameras.h"
#include "vxcamrun.h"

#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct LinkCase {
    const char* szName;
    std::vector<std::string> cameraOptions; // vxfakecam's
    const char* szEnvironment;              // NAME=value for vxcam, or empty
    const char* szPacketLine;               // a pattern of the summary's line
    const char* szBudgetLine;
    const char* szFoundBy; // the JSON's packetSizeFoundBy
    double dLinkMbps;      // the JSON budget's linkMbps; 0 for no budget
};

void PrintTo(const LinkCase& linkCase, std::ostream* pStream)
{
    *pStream << linkCase.szName;
}

const LinkCase kCases[] = {
    {"PacketSizeFromTheMtuAndTheBudgetOff", {}, "",
     "^  packet size        1500 bytes, from the MTU \\(vxhost0, MTU 1500\\)$",
     "^  bandwidth budget   off: the speed of vxhost0 is unknown; set TISGRABBER_LINK_SPEED=vxhost0=1000 for a gigabit link$",
     "mtu", 0},
    {"PacketSizeFoundWithTestPackets", {"test-packets"}, "",
     "^  packet size        1500 bytes, found with test packets \\(vxhost0, MTU 1500\\)$",
     "^  bandwidth budget   off: the speed of vxhost0 is unknown", "testPackets", 0},
    {"BudgetOfTheLinkSpeedSet", {}, "TISGRABBER_LINK_SPEED=vxhost0=1000",
     "^  packet size        1500 bytes, from the MTU \\(vxhost0, MTU 1500\\)$",
     "^  bandwidth budget   vxhost0 1000 Mb/s \\(TISGRABBER_LINK_SPEED\\): this camera alone on it needs [0-9]+\\.[0-9] Mb/s, no packet delay$",
     "mtu", 1000},
};

class GrabStreamLinkTest : public ::testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override { ASSERT_TRUE(CTestNetwork::isReady()) << CTestNetwork::problem().toStdString(); }
};

// Catches a summary or a document that does not say which packet size the stream used and
// how it was found, names no interface where the budget is off (the library told the
// interface only with a known speed), or leaves out the budget's speed, its source and the
// camera's share.
TEST_P(GrabStreamLinkTest, SummaryAndJsonSayThePacketSizeHowItWasFoundAndTheBudget)
{
    const LinkCase& linkCase = GetParam();
    const VethCameras cameras(1, "VXLINK", linkCase.cameraOptions);
    ASSERT_TRUE(cameras.isUp()) << cameras.why();
    const QStringList environment = *linkCase.szEnvironment != '\0' ? QStringList{QLatin1String(linkCase.szEnvironment)} : QStringList();
    CVxcamRun run({QStringLiteral("grab"), QStringLiteral("--device"), cameras.deviceName(0), QStringLiteral("--frames"),
                   QStringLiteral("3"), QStringLiteral("--json")},
                  environment);
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    ASSERT_EQ(run.exitCode(), 0) << run.transcript();
    const auto hasLine = [&](const char* szPattern) {
        return QRegularExpression(QLatin1String(szPattern), QRegularExpression::MultilineOption).match(run.err()).hasMatch();
    };
    EXPECT_TRUE(hasLine(linkCase.szPacketLine)) << run.transcript();
    EXPECT_TRUE(hasLine(linkCase.szBudgetLine)) << run.transcript();

    const QJsonObject link = run.camera().value(QStringLiteral("streamLink")).toObject();
    EXPECT_EQ(link.value(QStringLiteral("packetBytes")).toInt(), 1500) << run.transcript();
    EXPECT_EQ(link.value(QStringLiteral("packetSizeFoundBy")).toString().toStdString(), linkCase.szFoundBy) << run.transcript();
    EXPECT_EQ(link.value(QStringLiteral("interface")).toString().toStdString(), VethCameras::kHostInterface) << run.transcript();
    EXPECT_EQ(link.value(QStringLiteral("interfaceMtu")).toInt(), 1500) << run.transcript();
    const QJsonValue budget = link.value(QStringLiteral("budget"));
    if (linkCase.dLinkMbps == 0) {
        EXPECT_TRUE(budget.isNull()) << run.transcript();
        return;
    }
    EXPECT_EQ(budget[QStringLiteral("linkMbps")].toDouble(), linkCase.dLinkMbps) << run.transcript();
    EXPECT_EQ(budget[QStringLiteral("speedSource")].toString().toStdString(), "environment") << run.transcript();
    EXPECT_EQ(budget[QStringLiteral("cameras")].toInt(), 1) << run.transcript();
    EXPECT_GT(budget[QStringLiteral("needMbps")].toDouble(), 0.0) << run.transcript();
    EXPECT_EQ(budget[QStringLiteral("shareMbps")].toDouble(), linkCase.dLinkMbps) << run.transcript();
    EXPECT_EQ(budget[QStringLiteral("packetDelayTicks")].toInt(-1), 0) << run.transcript();
    EXPECT_TRUE(budget[QStringLiteral("fits")].toBool()) << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Links, GrabStreamLinkTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LinkCase>& testInfo) { return std::string(testInfo.param.szName); });

}
