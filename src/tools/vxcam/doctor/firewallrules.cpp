// SPDX-License-Identifier: LGPL-2.1-or-later
// FirewallRules: the nftables rules that would drop a camera's stream, from the ruleset as `nft -j list ruleset` prints it.
#include "firewallrules.h"

#include "hostfacts.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <arpa/inet.h>

#include <functional>

namespace {

using FirewallRules::Stream;

enum class Applies { No, Maybe };

struct Chain {
    QString strFamily, strTable, strName, strHook, strPolicy;
    QString strDevice; // of a netdev chain; empty for every device
};

bool isInbound(const QString& hook)
{
    return hook == QLatin1String("input") || hook == QLatin1String("prerouting") || hook == QLatin1String("ingress");
}

uint32_t parsedAddress(const QString& text)
{
    in_addr address {};
    return inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1 ? ntohl(address.s_addr) : 0;
}

// Whether a right-hand value (a number, a name, a range, a prefix or a set of them) holds what the test asks.
bool holds(const QJsonValue& right, const std::function<bool(const QJsonValue&)>& test)
{
    if (right.isObject() && right.toObject().contains(QLatin1String("set"))) {
        for (const QJsonValue& element : right.toObject().value(QLatin1String("set")).toArray())
            if (holds(element, test))
                return true;
        return false;
    }
    return test(right);
}

bool portsOverlap(const QJsonValue& value, const Stream& stream)
{
    if (value.isDouble())
        return value.toInt() >= stream.nPortFirst && value.toInt() <= stream.nPortLast;
    const QJsonArray range = value.toObject().value(QLatin1String("range")).toArray();
    return range.size() == 2 && range[0].toInt() <= stream.nPortLast && range[1].toInt() >= stream.nPortFirst;
}

bool isUdp(const QJsonValue& value)
{
    return value.toString() == QLatin1String("udp") || value.toInt() == 17;
}

bool holdsCamera(const QJsonValue& value, const Stream& stream)
{
    if (stream.nCameraAddress == 0)
        return true;
    if (value.isString())
        return parsedAddress(value.toString()) == stream.nCameraAddress;
    const QJsonObject object = value.toObject();
    if (object.contains(QLatin1String("prefix"))) {
        const QJsonObject prefix = object.value(QLatin1String("prefix")).toObject();
        const int nLength = prefix.value(QLatin1String("len")).toInt();
        const uint32_t nMask = nLength == 0 ? 0 : ~uint32_t {0} << (32 - nLength);
        return (parsedAddress(prefix.value(QLatin1String("addr")).toString()) & nMask) == (stream.nCameraAddress & nMask);
    }
    const QJsonArray range = object.value(QLatin1String("range")).toArray();
    return range.size() == 2 && parsedAddress(range[0].toString()) <= stream.nCameraAddress
        && parsedAddress(range[1].toString()) >= stream.nCameraAddress;
}

bool namesInterface(const QJsonValue& value, const Stream& stream)
{
    QString name = value.toString();
    if (name.endsWith(QLatin1Char('*')))
        return stream.strInterface.startsWith(name.chopped(1));
    return name == stream.strInterface;
}

// What one match says of the stream's packets; an inverted match that excludes nothing
// certain stays a maybe.
Applies judge(const QJsonObject& match, const Stream& stream)
{
    const QString op = match.value(QLatin1String("op")).toString();
    const QJsonObject left = match.value(QLatin1String("left")).toObject();
    const QJsonValue right = match.value(QLatin1String("right"));
    const bool bEqual = op == QLatin1String("==") || op == QLatin1String("in");
    if (!bEqual && op != QLatin1String("!="))
        return Applies::Maybe;
    std::function<bool(const QJsonValue&)> test;
    const QJsonObject payload = left.value(QLatin1String("payload")).toObject();
    const QString protocol = payload.value(QLatin1String("protocol")).toString();
    const QString field = payload.value(QLatin1String("field")).toString();
    const QString meta = left.value(QLatin1String("meta")).toObject().value(QLatin1String("key")).toString();
    if (!payload.isEmpty() && protocol != QLatin1String("udp") && protocol != QLatin1String("ip") && protocol != QLatin1String("th"))
        return bEqual ? Applies::No : Applies::Maybe; // tcp, ip6, icmp ...: never the stream
    if ((protocol == QLatin1String("udp") || protocol == QLatin1String("th")) && field == QLatin1String("dport"))
        test = [&stream](const QJsonValue& value) { return portsOverlap(value, stream); };
    else if ((protocol == QLatin1String("ip") && field == QLatin1String("protocol")) || meta == QLatin1String("l4proto"))
        test = isUdp;
    else if (protocol == QLatin1String("ip") && field == QLatin1String("saddr"))
        test = [&stream](const QJsonValue& value) { return holdsCamera(value, stream); };
    else if (meta == QLatin1String("iifname"))
        test = [&stream](const QJsonValue& value) { return namesInterface(value, stream); };
    else if (meta == QLatin1String("nfproto"))
        test = [](const QJsonValue& value) { return value.toString() == QLatin1String("ipv4"); };
    else
        return Applies::Maybe;
    const bool bHolds = holds(right, test);
    return (bEqual ? bHolds : !bHolds) ? Applies::Maybe : Applies::No;
}

// "drop", "reject", "accept", or empty for a rule that decides nothing the check can follow.
QString verdictOf(const QJsonArray& expressions)
{
    for (const QJsonValue& expression : expressions) {
        const QJsonObject object = expression.toObject();
        for (const char* szVerdict : {"drop", "reject", "accept"})
            if (object.contains(QLatin1String(szVerdict)))
                return QLatin1String(szVerdict);
    }
    return QString();
}

bool takesTheStream(const QJsonArray& expressions, const Stream& stream)
{
    for (const QJsonValue& expression : expressions) {
        const QJsonObject match = expression.toObject().value(QLatin1String("match")).toObject();
        if (!match.isEmpty() && judge(match, stream) == Applies::No)
            return false;
    }
    return true;
}

QString chainText(const Chain& chain)
{
    return QStringLiteral("chain %1 of table %2 %3 (hook %4)").arg(chain.strName, chain.strFamily, chain.strTable, chain.strHook);
}

QString portsText(const Stream& stream)
{
    return QStringLiteral("%1-%2").arg(stream.nPortFirst).arg(stream.nPortLast);
}

Finding finding(const Stream& stream, const QString& text, const QString& fix)
{
    Finding result;
    result.strCheck = QStringLiteral("firewall");
    result.strSubject = stream.strInterface;
    result.strText = text;
    result.strFix = fix;
    return result;
}

// The chain's first rule that takes the stream decides; its policy where none does.
QList<Finding> walk(const Chain& chain, const QList<QJsonObject>& rules, const Stream& stream)
{
    const QString camera = stream.strCamera.isEmpty() ? QStringLiteral("a camera") : stream.strCamera;
    for (const QJsonObject& rule : rules) {
        const QJsonArray expressions = rule.value(QLatin1String("expr")).toArray();
        const QString verdict = verdictOf(expressions);
        if (verdict.isEmpty() || !takesTheStream(expressions, stream))
            continue;
        if (verdict == QLatin1String("accept"))
            return {};
        const QString handle = QString::number(rule.value(QLatin1String("handle")).toInt());
        return {finding(stream,
                        QStringLiteral("rule %1 of %2 would %3 the stream of %4 (UDP to ports %5 on %6)")
                            .arg(handle, chainText(chain), verdict, camera, portsText(stream), stream.strInterface),
                        QStringLiteral("nft delete rule %1 %2 %3 handle %4").arg(chain.strFamily, chain.strTable, chain.strName, handle))};
    }
    if (chain.strPolicy != QLatin1String("drop"))
        return {};
    const QString source = stream.nCameraAddress != 0 ? QStringLiteral("ip saddr %1 ").arg(addressText(stream.nCameraAddress)) : QString();
    return {finding(stream,
                    QStringLiteral("%1 drops by its policy the stream of %2 (UDP to ports %3 on %4): no rule accepts it")
                        .arg(chainText(chain), camera, portsText(stream), stream.strInterface),
                    QStringLiteral("nft add rule %1 %2 %3 iifname %4 %5udp dport %6 accept")
                        .arg(chain.strFamily, chain.strTable, chain.strName, stream.strInterface, source, portsText(stream)))};
}

} // namespace

namespace FirewallRules {

QByteArray read(QString* pNote)
{
    const QString canned = qEnvironmentVariable("VXCAM_DOCTOR_NFT_RULESET");
    if (!canned.isEmpty()) {
        QFile file(canned);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
        *pNote = QStringLiteral("cannot read the ruleset %1 (VXCAM_DOCTOR_NFT_RULESET): %2").arg(canned, file.errorString());
        return {};
    }
    const QString nft = QStandardPaths::findExecutable(QStringLiteral("nft"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (nft.isEmpty()) {
        *pNote = QStringLiteral("nft is not installed, so the firewall's rules were not read (apt-get install nftables; rules of "
                                "iptables-legacy show with iptables-legacy-save)");
        return {};
    }
    QProcess process;
    process.start(nft, {QStringLiteral("-j"), QStringLiteral("list"), QStringLiteral("ruleset")});
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *pNote = QStringLiteral("nft -j list ruleset failed, so the firewall's rules were not read: %1")
                     .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed().left(200));
        return {};
    }
    return process.readAllStandardOutput();
}

QList<Finding> check(const QByteArray& ruleset, const Stream& stream)
{
    const QJsonArray entries = QJsonDocument::fromJson(ruleset).object().value(QLatin1String("nftables")).toArray();
    QList<Chain> chains;
    QMap<QString, QList<QJsonObject>> rules; // by family, table and chain
    const auto key = [](const QJsonObject& object) {
        return object.value(QLatin1String("family")).toString() + QLatin1Char(' ') + object.value(QLatin1String("table")).toString()
            + QLatin1Char(' ') + object.value(QLatin1String(object.contains(QLatin1String("chain")) ? "chain" : "name")).toString();
    };
    for (const QJsonValue& entry : entries) {
        const QJsonObject chain = entry.toObject().value(QLatin1String("chain")).toObject();
        const QJsonObject rule = entry.toObject().value(QLatin1String("rule")).toObject();
        const QString family = chain.value(QLatin1String("family")).toString();
        if (!chain.isEmpty() && isInbound(chain.value(QLatin1String("hook")).toString())
            && (family == QLatin1String("ip") || family == QLatin1String("inet") || family == QLatin1String("netdev")))
            chains << Chain {family, chain.value(QLatin1String("table")).toString(), chain.value(QLatin1String("name")).toString(),
                             chain.value(QLatin1String("hook")).toString(), chain.value(QLatin1String("policy")).toString(),
                             chain.value(QLatin1String("dev")).toString()};
        if (!rule.isEmpty())
            rules[key(rule)] << rule;
    }
    QList<Finding> findings;
    for (const Chain& chain : chains)
        if (chain.strDevice.isEmpty() || chain.strDevice == stream.strInterface)
            findings << walk(chain, rules.value(chain.strFamily + QLatin1Char(' ') + chain.strTable + QLatin1Char(' ') + chain.strName), stream);
    return findings;
}

}
