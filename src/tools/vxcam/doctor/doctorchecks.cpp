// SPDX-License-Identifier: LGPL-2.1-or-later
// DoctorChecks: each check of the doctor on the facts read of the host and its cameras, as findings.
#include "doctorchecks.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

namespace {

QString grouped(double dValue)
{
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(std::llround(dValue)));
}

QString sizeText(uint64_t nBytes)
{
    if (nBytes >= (1u << 20))
        return QStringLiteral("%1 MB").arg(static_cast<double>(nBytes) / (1u << 20), 0, 'f', 1);
    return QStringLiteral("%1 KB").arg(grouped(static_cast<double>(nBytes) / 1024));
}

Finding finding(const char* szCheck, const QString& subject, const QString& text, const QString& fix)
{
    Finding result;
    result.strCheck = QLatin1String(szCheck);
    result.strSubject = subject;
    result.strText = text;
    result.strFix = fix;
    return result;
}

Finding note(const char* szCheck, const QString& subject, const QString& text)
{
    Finding result = finding(szCheck, subject, text, QString());
    result.bProblem = false;
    return result;
}

// Two frames, or a tenth of a second of the stream: what a receive thread kept off the
// processor for a moment must find room for.
uint64_t bufferNeed(const CameraFacts& camera)
{
    return static_cast<uint64_t>(std::max(2.0 * static_cast<double>(camera.nPayloadBytes), camera.bandwidth() * 0.1));
}

// A host address of the camera's subnet: the first of it, the second where the camera has that one.
QString hostInCameraSubnet(const CameraFacts& camera, int nPrefix)
{
    const uint32_t nMask = nPrefix == 0 ? 0 : ~uint32_t {0} << (32 - nPrefix);
    uint32_t nHost = (camera.nAddress & nMask) + 1;
    if (nHost == camera.nAddress)
        ++nHost;
    return QStringLiteral("%1/%2").arg(addressText(nHost)).arg(nPrefix);
}

// The part of a link the grabber library's bandwidth budget shares out (docs/tisgrabber.md);
// the rest is for packets that still meet and for the host's other traffic.
constexpr double kBudgetUsableShare = 0.9;

// Every camera's frame rate at the same fraction of today's, as the budget shares a link that
// its cameras do not fit; a tenth of a frame a second at least.
QString slowerRates(const QList<CameraFacts>& cameras, double dFraction)
{
    QStringList commands;
    for (const CameraFacts& camera : cameras) {
        if (camera.dFrameRate > 0)
            commands << QStringLiteral("vxcam set --device %1 AcquisitionFrameRate=%2")
                            .arg(camera.strName,
                                 QString::number(std::max(std::floor(camera.dFrameRate * dFraction * 10) / 10, 0.1), 'f', 1));
    }
    return commands.join(QStringLiteral(" && "));
}

// Several cameras on a link the budget knows no speed of: it sets no packet delays, and their
// bursts meet at the switch.
QList<Finding> unknownLinkSpeed(const HostInterface& interface, const QList<CameraFacts>& cameras)
{
    if (cameras.size() < 2)
        return {};
    return {finding("linkSpeed", interface.strName,
                    QStringLiteral("the %1 cameras on %2 share a link whose speed the grabber library does not know (no network "
                                   "card's speed, and TISGRABBER_LINK_SPEED names none): its bandwidth budget sets them no packet "
                                   "delays, and their bursts may overflow a switch port and break frames; set the speed of the "
                                   "slowest port on the way, in Mb/s")
                        .arg(cameras.size())
                        .arg(interface.strName),
                    QStringLiteral("export TISGRABBER_LINK_SPEED=%1=1000").arg(interface.strName))};
}

} // namespace

namespace DoctorChecks {

QList<Finding> mtu(const HostInterface& interface, const QList<CameraFacts>& cameras)
{
    QList<Finding> findings;
    for (const CameraFacts& camera : cameras) {
        if (camera.nPacketBytes == 0 || interface.nMtu <= 0 || static_cast<int>(camera.nPacketBytes) <= interface.nMtu)
            continue;
        findings << finding("mtu", interface.strName,
                            QStringLiteral("%1 sends packets of %2 bytes, more than the MTU of %3 (%4) carries; a host that "
                                           "keeps its packet size gets no frame")
                                .arg(camera.strName)
                                .arg(camera.nPacketBytes)
                                .arg(interface.strName)
                                .arg(interface.nMtu),
                            QStringLiteral("ip link set dev %1 mtu %2").arg(interface.strName).arg(camera.nPacketBytes));
    }
    return findings;
}

QList<Finding> socketBuffer(const HostFacts& host, const QList<CameraFacts>& cameras)
{
    const uint64_t nGranted = host.bNetAdmin ? kLibrarySocketBuffer : std::min(kLibrarySocketBuffer, host.nRmemMax);
    const QString fix = QStringLiteral("sysctl -w net.core.rmem_max=%1").arg(kLibrarySocketBuffer);
    const QString granted = QStringLiteral("the grabber library gets a socket buffer of %1 (net.core.rmem_max%2)")
                                .arg(sizeText(nGranted), host.bNetAdmin ? QString() : QStringLiteral(", as this process lacks CAP_NET_ADMIN"));
    QList<Finding> findings;
    bool bAnyKnown = false;
    for (const CameraFacts& camera : cameras) {
        if (camera.nPayloadBytes == 0)
            continue;
        bAnyKnown = true;
        const uint64_t nNeed = std::min(bufferNeed(camera), kLibrarySocketBuffer);
        if (nGranted < nNeed)
            findings << finding("socketBuffer", camera.strName,
                                QStringLiteral("%1, and %2 needs %3 (two frames of %4, or 0.1 s of its %5 MB/s)")
                                    .arg(granted, camera.strName, sizeText(nNeed), sizeText(camera.nPayloadBytes))
                                    .arg(camera.bandwidth() / 1e6, 0, 'f', 1),
                                fix);
    }
    if (!bAnyKnown && nGranted < kLibrarySocketBuffer)
        findings << finding("socketBuffer", QStringLiteral("host"),
                            QStringLiteral("%1 of the %2 it asks for").arg(granted, sizeText(kLibrarySocketBuffer)), fix);
    return findings;
}

QList<Finding> rpFilter(const HostInterface& interface)
{
    if (interface.nRpFilter != 1)
        return {};
    QStringList settings;
    if (interface.nRpFilterAll == 1)
        settings << QStringLiteral("net.ipv4.conf.all.rp_filter=2");
    if (interface.nRpFilterOwn == 1)
        settings << QStringLiteral("net.ipv4.conf.%1.rp_filter=2").arg(interface.strName);
    return {finding("rpFilter", interface.strName,
                    QStringLiteral("reverse-path filtering is strict on %1: a camera's packets that come in on another "
                                   "interface than the route back to the camera are dropped")
                        .arg(interface.strName),
                    QStringLiteral("sysctl -w ") + settings.join(QLatin1Char(' ')))};
}

QList<Finding> linkSpeed(const HostInterface& interface, const QList<CameraFacts>& cameras)
{
    if (interface.bLoopback || cameras.isEmpty())
        return {};
    if (interface.nLinkMbps == 0)
        return unknownLinkSpeed(interface, cameras);
    double dNeed = 0;
    for (const CameraFacts& camera : cameras)
        dNeed += camera.wireBitsPerSecond();
    const double dUsable = static_cast<double>(interface.nLinkMbps) * 1e6 * kBudgetUsableShare;
    if (dNeed <= dUsable)
        return {};
    const QString need = cameras.size() == 1
        ? QStringLiteral("%1 on %2 needs %3 Mb/s on the wire at its frame rate").arg(cameras.first().strName, interface.strName, grouped(dNeed / 1e6))
        : QStringLiteral("the %1 cameras on %2 need %3 Mb/s on the wire at their frame rates")
              .arg(cameras.size())
              .arg(interface.strName, grouped(dNeed / 1e6));
    return {finding("linkSpeed", interface.strName,
                    QStringLiteral("%1, more than the %2 Mb/s that the grabber library's bandwidth budget shares out of the "
                                   "link's %3 Mb/s (%4): frames will be lost in the cameras")
                        .arg(need, grouped(dUsable / 1e6), grouped(static_cast<double>(interface.nLinkMbps)), interface.strLinkSource),
                    slowerRates(cameras, dUsable / dNeed))};
}

QList<Finding> subnet(const CameraFacts& camera, const HostFacts& host, int nSubnet, int nRoute)
{
    if (nSubnet >= 0 || camera.nAddress == 0)
        return {};
    const int nPrefix = camera.nSubnetMask != 0 ? __builtin_popcount(camera.nSubnetMask) : 24;
    QString interface = QStringLiteral("IF");
    QString text = QStringLiteral("%1 at %2 is in no subnet of this host's interfaces, and no route leads to it; the "
                                  "host answers it only through a broadcast")
                       .arg(camera.strName, camera.strAddress);
    if (nRoute >= 0) {
        const HostInterface& route = host.interfaces[nRoute];
        interface = route.strName;
        text = QStringLiteral("%1 at %2 is outside the subnet of %3 (%4/%5), which reaches it only through a route")
                   .arg(camera.strName, camera.strAddress, route.strName, addressText(route.nAddress))
                   .arg(route.nPrefix);
    } else {
        QStringList candidates;
        for (const HostInterface& each : host.interfaces)
            if (!each.bLoopback && !candidates.contains(each.strName))
                candidates << each.strName;
        if (candidates.size() == 1)
            interface = candidates.first();
    }
    return {finding("subnet", camera.strName, text,
                    QStringLiteral("ip addr add %1 dev %2").arg(hostInCameraSubnet(camera, nPrefix), interface))};
}

QList<Finding> receivers(const HostFacts& host)
{
    if (host.strReceiver == QLatin1String("packet") && !host.bNetRaw)
        return {finding("receivers", QStringLiteral("host"),
                        QStringLiteral("TISGRABBER_RECEIVER=packet asks for Aravis's packet socket, which this process may "
                                       "not open (no CAP_NET_RAW): the library takes Aravis's UDP socket"),
                        QStringLiteral("setcap cap_net_raw+ep \"$(command -v vxcam)\""))};
    return {note("receivers", QStringLiteral("host"),
                 QStringLiteral("receivers this process may use: the library's own, Aravis's UDP socket%1")
                     .arg(host.bNetRaw ? QStringLiteral(", Aravis's packet socket")
                                       : QStringLiteral("; not Aravis's packet socket (no CAP_NET_RAW)")))};
}

QList<Finding> gro(const HostInterface& interface)
{
    if (interface.bLoopback || interface.nGro < 0)
        return {};
    return {note("gro", interface.strName,
                 interface.nGro == 1 ? QStringLiteral("GRO is on on %1").arg(interface.strName)
                                     : QStringLiteral("GRO is off on %1 (ethtool -K %1 gro on turns it on)").arg(interface.strName))};
}

}
