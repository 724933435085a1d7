// SPDX-License-Identifier: LGPL-2.1-or-later
// `vxcam doctor` on the test network with a simulated camera, with the settings that break streams made in the test's own namespace.
#include "simulatedcameratest.h"
#include "vethcameras.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <functional>
#include <ostream>
#include <string>

namespace {

bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

bool writeSetting(const QString& path, const QByteArray& value)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
}

QString nft()
{
    return QStandardPaths::findExecutable(QStringLiteral("nft"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// Drops every datagram from the camera but those of its control port: its stream, not its
// discovery answers.
const QStringList kDropRule{QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"), QStringLiteral("vxcam"),
                            QStringLiteral("in"), QStringLiteral("ip"), QStringLiteral("saddr"), QLatin1String(CTestNetwork::FirstAddress),
                            QStringLiteral("udp"), QStringLiteral("sport"), QStringLiteral("!="), QStringLiteral("3956"), QStringLiteral("drop")};

const char* const kCannedRuleset = R"({"nftables": [{"metainfo": {"json_schema_version": 1}},
    {"table": {"family": "ip", "name": "filter", "handle": 1}},
    {"chain": {"family": "ip", "table": "filter", "name": "INPUT", "handle": 1, "type": "filter", "hook": "input", "prio": 0, "policy": "drop"}}]})";

struct DoctorCase {
    const char* szName;
    // Breaks a setting in the test's namespace; the environment vxcam runs with, or false.
    std::function<bool(const QString& dir, QStringList* pEnvironment)> breakIt;
    std::function<void()> mend;
    const char* szCheck; // the finding expected, empty for none
    const char* szFix;
};

void PrintTo(const DoctorCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

const DoctorCase kCases[] = {
    {"NothingWrong", [](const QString&, QStringList*) { return true; }, [] {}, "", ""},
    {"MtuBelowThePacketSize",
     [](const QString&, QStringList*) { return run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("mtu"), QStringLiteral("1300")}); },
     [] { run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("mtu"), QStringLiteral("65536")}); },
     "mtu", "ip link set dev lo mtu 1400"},
    {"StrictReversePathFilter",
     [](const QString&, QStringList*) { return writeSetting(QStringLiteral("/proc/sys/net/ipv4/conf/lo/rp_filter"), "1"); },
     [] { writeSetting(QStringLiteral("/proc/sys/net/ipv4/conf/lo/rp_filter"), "0"); }, "rpFilter",
     "sysctl -w net.ipv4.conf.lo.rp_filter=2"},
    {"DropRuleOnTheStreamsPorts",
     [](const QString&, QStringList*) {
         return !nft().isEmpty() && run(nft(), {QStringLiteral("add"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("vxcam")})
             && run(nft(), {QStringLiteral("add"), QStringLiteral("chain"), QStringLiteral("inet"), QStringLiteral("vxcam"), QStringLiteral("in"),
                            QStringLiteral("{ type filter hook input priority 0; policy accept; }")})
             && run(nft(), kDropRule);
     },
     [] { run(nft(), {QStringLiteral("flush"), QStringLiteral("ruleset")}); }, "firewall", "nft delete rule inet vxcam in handle 2"},
    {"DropPolicyInACannedRuleset",
     [](const QString& dir, QStringList* pEnvironment) {
         const QString path = dir + QStringLiteral("/ruleset.json");
         *pEnvironment << QStringLiteral("VXCAM_DOCTOR_NFT_RULESET=") + path;
         return writeSetting(path, kCannedRuleset);
     },
     [] {}, "firewall", "nft add rule ip filter INPUT iifname lo ip saddr 127.0.0.2 udp dport 32768-60999 accept"},
};

class DoctorTest : public SimulatedCameraTest, public ::testing::WithParamInterface<DoctorCase> {
protected:
    void TearDown() override { GetParam().mend(); }
};

// Catches a setting that breaks the camera's stream passed as fine (exit 0), a healthy host
// reported ill, and a finding without the command that fixes it.
TEST_P(DoctorTest, FindsTheSettingThatBreaksTheStreamWithItsFix)
{
    QStringList environment;
    ASSERT_TRUE(GetParam().breakIt(m_dir.path(), &environment)) << "could not break the setting in the test's namespace";
    CVxcamRun doctor({QStringLiteral("doctor"), QStringLiteral("--device"), deviceName(), QStringLiteral("--json")}, environment);
    ASSERT_TRUE(doctor.waitForExit()) << doctor.transcript();
    const QJsonObject document = doctor.document();
    const QJsonArray cameras = document.value(QStringLiteral("cameras")).toArray();
    ASSERT_EQ(cameras.size(), 1) << doctor.transcript();
    EXPECT_EQ(cameras[0].toObject().value(QStringLiteral("interface")).toString(), QStringLiteral("lo")) << doctor.transcript();
    EXPECT_EQ(cameras[0].toObject().value(QStringLiteral("payloadBytes")).toInt(), int {Width * Height}) << doctor.transcript();
    EXPECT_GT(cameras[0].toObject().value(QStringLiteral("packetBytes")).toInt(), 1300) << doctor.transcript();
    const QJsonArray findings = document.value(QStringLiteral("findings")).toArray();
    const std::string check = GetParam().szCheck;
    if (check.empty()) {
        EXPECT_EQ(doctor.exitCode(), 0) << doctor.transcript();
        EXPECT_TRUE(findings.isEmpty()) << doctor.transcript();
        return;
    }
    EXPECT_EQ(doctor.exitCode(), 1) << doctor.transcript();
    ASSERT_EQ(findings.size(), 1) << doctor.transcript();
    EXPECT_EQ(findings[0].toObject().value(QStringLiteral("check")).toString().toStdString(), check) << doctor.transcript();
    EXPECT_EQ(findings[0].toObject().value(QStringLiteral("fix")).toString().toStdString(), std::string(GetParam().szFix))
        << doctor.transcript();
}

INSTANTIATE_TEST_SUITE_P(Settings, DoctorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DoctorCase>& testInfo) { return std::string(testInfo.param.szName); });


struct SharedLinkCase {
    const char* szName;
    const char* szEnvironment; // NAME=value for vxcam, or empty
    const char* szFix;         // a pattern of the link speed finding's fix; empty for none
    double dLinkMbps;          // the speed the interface's JSON names for the budget; 0: null
};

void PrintTo(const SharedLinkCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

// Two of Aravis's fake cameras at 25 frames/s of 512 x 512 in packets of 1400 bytes: 55.6 Mb/s
// each on the wire.
const SharedLinkCase kSharedLinkCases[] = {
    {"CamerasOnALinkOfUnknownSpeed", "", "^export TISGRABBER_LINK_SPEED=vxhost0=1000$", 0},
    {"CamerasBeyondTheLinkSpeedSet", "TISGRABBER_LINK_SPEED=vxhost0=50",
     "^vxcam set --device Aravis-Fake-VXDOCL(1|2) AcquisitionFrameRate=[0-9]+\\.[0-9] && "
     "vxcam set --device Aravis-Fake-VXDOCL(?!\\1)[12] AcquisitionFrameRate=[0-9]+\\.[0-9]$",
     50},
    {"CamerasWithinTheLinkSpeedSet", "TISGRABBER_LINK_SPEED=vxhost0=1000", "", 1000},
};

class DoctorSharedLinkTest : public ::testing::TestWithParam<SharedLinkCase> {
protected:
    void SetUp() override { ASSERT_TRUE(CTestNetwork::isReady()) << CTestNetwork::problem().toStdString(); }
};

// Catches cameras whose streams together exceed what the bandwidth budget shares out of
// their link passed as fine, a link of unknown speed shared by several cameras (where the
// library sets no packet delays) passed as fine, and a link they fit reported.
TEST_P(DoctorSharedLinkTest, FindsCamerasThatDoNotFitTheirLinkOrShareOneOfUnknownSpeed)
{
    const SharedLinkCase& testCase = GetParam();
    const VethCameras cameras(2, "VXDOCL");
    ASSERT_TRUE(cameras.isUp()) << cameras.why();
    const QStringList environment = *testCase.szEnvironment != '\0' ? QStringList{QLatin1String(testCase.szEnvironment)} : QStringList();
    CVxcamRun doctor({QStringLiteral("doctor"), QStringLiteral("--json")}, environment);
    ASSERT_TRUE(doctor.waitForExit()) << doctor.transcript();
    const QJsonObject document = doctor.document();
    ASSERT_EQ(document.value(QStringLiteral("cameras")).toArray().size(), 2) << doctor.transcript();
    QStringList fixes;
    for (const QJsonValue& finding : document.value(QStringLiteral("findings")).toArray()) {
        if (finding[QStringLiteral("check")].toString() == QLatin1String("linkSpeed"))
            fixes << finding[QStringLiteral("fix")].toString();
    }
    if (*testCase.szFix == '\0') {
        EXPECT_TRUE(fixes.isEmpty()) << doctor.transcript();
    } else {
        EXPECT_EQ(doctor.exitCode(), 1) << doctor.transcript();
        ASSERT_EQ(fixes.size(), 1) << doctor.transcript();
        EXPECT_TRUE(QRegularExpression(QLatin1String(testCase.szFix)).match(fixes[0]).hasMatch()) << doctor.transcript();
    }
    const QJsonArray interfaces = document.value(QStringLiteral("interfaces")).toArray();
    ASSERT_EQ(interfaces.size(), 1) << doctor.transcript();
    EXPECT_EQ(interfaces[0][QStringLiteral("name")].toString().toStdString(), VethCameras::kHostInterface) << doctor.transcript();
    if (testCase.dLinkMbps == 0) {
        EXPECT_TRUE(interfaces[0][QStringLiteral("linkMbps")].isNull()) << doctor.transcript();
        return;
    }
    EXPECT_EQ(interfaces[0][QStringLiteral("linkMbps")].toDouble(), testCase.dLinkMbps) << doctor.transcript();
    EXPECT_EQ(interfaces[0][QStringLiteral("linkSpeedSource")].toString().toStdString(), "TISGRABBER_LINK_SPEED") << doctor.transcript();
}

INSTANTIATE_TEST_SUITE_P(Links, DoctorSharedLinkTest, ::testing::ValuesIn(kSharedLinkCases),
                         [](const ::testing::TestParamInfo<SharedLinkCase>& testInfo) { return std::string(testInfo.param.szName); });

}
