// SPDX-License-Identifier: LGPL-2.1-or-later
// Which nftables rules the doctor finds dropping a camera's stream, on rulesets as `nft -j list ruleset` prints them.
#include "firewallrules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One table, one input chain of the given policy, and the rules' expressions (JSON arrays).
QByteArray ruleset(const char* szPolicy, std::initializer_list<const char*> rules, const char* szHook = "input")
{
    QByteArray text = QByteArrayLiteral(R"({"nftables": [{"metainfo": {"json_schema_version": 1}},
        {"table": {"family": "inet", "name": "t", "handle": 1}},
        {"chain": {"family": "inet", "table": "t", "name": "in", "handle": 1, "type": "filter", "hook": ")")
        + szHook + R"(", "prio": 0, "policy": ")" + szPolicy + R"("}})";
    int nHandle = 2;
    for (const char* szRule : rules)
        text += QByteArrayLiteral(R"(, {"rule": {"family": "inet", "table": "t", "chain": "in", "handle": )") + QByteArray::number(nHandle++)
            + R"(, "expr": )" + szRule + "}}";
    return text + "]}";
}

const char* const kUdpPorts = R"([{"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": {"range": [1024, 65535]}}}, {"drop": null}])";
const char* const kTcp = R"([{"match": {"op": "==", "left": {"payload": {"protocol": "tcp", "field": "dport"}}, "right": 22}}, {"drop": null}])";
const char* const kOtherPorts = R"([{"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": {"set": [53, 123]}}}, {"reject": null}])";
const char* const kCameraSource = R"([{"match": {"op": "==", "left": {"payload": {"protocol": "ip", "field": "saddr"}}, "right": {"prefix": {"addr": "192.168.1.0", "len": 24}}}}, {"drop": null}])";
const char* const kOtherSource = R"([{"match": {"op": "==", "left": {"payload": {"protocol": "ip", "field": "saddr"}}, "right": "10.0.0.9"}}, {"drop": null}])";
const char* const kOtherInterface = R"([{"match": {"op": "==", "left": {"meta": {"key": "iifname"}}, "right": "wlan0"}}, {"drop": null}])";
const char* const kAcceptUdp = R"([{"match": {"op": "==", "left": {"meta": {"key": "l4proto"}}, "right": "udp"}}, {"accept": null}])";
const char* const kCountOnly = R"([{"counter": {"packets": 0, "bytes": 0}}])";

struct RulesCase {
    const char* szName;
    QByteArray ruleset;
    const char* szFix; // empty: no finding
};

void PrintTo(const RulesCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

const RulesCase kCases[] = {
    {"NoRules", ruleset("accept", {}), ""},
    {"DropOfTheStreamsPorts", ruleset("accept", {kTcp, kUdpPorts}), "nft delete rule inet t in handle 3"},
    {"DropOfTheCamerasSubnet", ruleset("accept", {kCameraSource}), "nft delete rule inet t in handle 2"},
    {"RulesForOtherTraffic", ruleset("accept", {kTcp, kOtherPorts, kOtherSource, kOtherInterface, kCountOnly}), ""},
    {"AcceptBeforeTheDrop", ruleset("accept", {kAcceptUdp, kUdpPorts}), ""},
    {"DropPolicyWithoutAnAccept", ruleset("drop", {kTcp}),
     "nft add rule inet t in iifname eth1 ip saddr 192.168.1.2 udp dport 32768-60999 accept"},
    {"DropPolicyBehindAnAccept", ruleset("drop", {kAcceptUdp}), ""},
    {"DropOnAnOutboundHook", ruleset("drop", {kUdpPorts}, "output"), ""},
};

class FirewallRulesTest : public ::testing::TestWithParam<RulesCase> {};

// Catches a rule or policy that drops the stream passed over, a rule for other traffic taken
// for one, and a fix that names another rule.
TEST_P(FirewallRulesTest, FindsTheRuleThatDropsTheStream)
{
    FirewallRules::Stream stream;
    stream.strInterface = QStringLiteral("eth1");
    stream.strCamera = QStringLiteral("Cam-1");
    stream.nCameraAddress = 0xC0A80102; // 192.168.1.2
    const QList<Finding> findings = FirewallRules::check(GetParam().ruleset, stream);
    const std::string fix = GetParam().szFix;
    if (fix.empty()) {
        EXPECT_TRUE(findings.isEmpty()) << findings.value(0).strText.toStdString();
        return;
    }
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0].strFix.toStdString(), fix) << findings[0].strText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rulesets, FirewallRulesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RulesCase>& testInfo) { return std::string(testInfo.param.szName); });

}
