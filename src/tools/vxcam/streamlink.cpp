// SPDX-License-Identifier: LGPL-2.1-or-later
// CStreamLink: the packet size and the bandwidth budget of a stream in the summary's words and the JSON.
#include "streamlink.h"

#include <QtCore/QJsonObject>

namespace {

QString interfaceOf(const TIS_StreamLink& link)
{
    return QString::fromLocal8Bit(link.szInterface, static_cast<int>(qstrnlen(link.szInterface, sizeof link.szInterface)));
}

double megabits(uint64_t nBitsPerSecond)
{
    return static_cast<double>(nBitsPerSecond) / 1e6;
}

QString megabitsText(uint64_t nBitsPerSecond)
{
    return QStringLiteral("%1 Mb/s").arg(megabits(nBitsPerSecond), 0, 'f', 1);
}

QJsonValue speedSourceKey(uint32_t nSource)
{
    switch (nSource) {
    case TIS_LINK_SPEED_SETTING: return QStringLiteral("setting");
    case TIS_LINK_SPEED_ENVIRONMENT: return QStringLiteral("environment");
    case TIS_LINK_SPEED_KERNEL: return QStringLiteral("networkCard");
    default: return QJsonValue();
    }
}

QJsonValue foundByKey(uint32_t nFoundBy)
{
    switch (nFoundBy) {
    case TIS_PACKET_SIZE_LOOPBACK: return QStringLiteral("loopback");
    case TIS_PACKET_SIZE_MTU: return QStringLiteral("mtu");
    case TIS_PACKET_SIZE_TEST_PACKETS: return QStringLiteral("testPackets");
    default: return QJsonValue();
    }
}

bool isLoopback(const TIS_StreamLink& link)
{
    return link.nPacketSizeFoundBy == TIS_PACKET_SIZE_LOOPBACK;
}

// The interface and its MTU in brackets, as far as the library told them.
QString whereText(const TIS_StreamLink& link)
{
    const QString interface = interfaceOf(link);
    const QString mtu = link.nInterfaceMtu > 0 ? QStringLiteral("MTU %1").arg(link.nInterfaceMtu) : QString();
    if (interface.isEmpty() && mtu.isEmpty())
        return QString();
    return QStringLiteral(" (%1)").arg(interface.isEmpty() || mtu.isEmpty() ? interface + mtu : interface + QStringLiteral(", ") + mtu);
}

// What this camera and the others of the process need of the link, and what the budget gave it.
QString shareText(const TIS_StreamLink& link)
{
    const QString delay = link.nPacketDelayTicks == 0 ? QStringLiteral("no packet delay")
                                                      : QStringLiteral("packet delay %1 ticks").arg(link.nPacketDelayTicks);
    QString text;
    if (link.nCamerasOnLink == 1)
        text = QStringLiteral("this camera alone on it needs %1, %2").arg(megabitsText(link.nNeedBitsPerSecond), delay);
    else
        text = QStringLiteral("%1 cameras need %2; this camera %3, its share %4, %5")
                   .arg(link.nCamerasOnLink)
                   .arg(megabitsText(link.nLinkNeedBitsPerSecond), megabitsText(link.nNeedBitsPerSecond),
                        megabitsText(link.nShareBitsPerSecond), delay);
    if (link.bFits == 0)
        text += QStringLiteral("; more than the link carries with the budget's margin: frames are lost in the cameras");
    return text;
}

} // namespace

namespace CStreamLink {

QString speedSourceText(uint32_t nSource)
{
    switch (nSource) {
    case TIS_LINK_SPEED_SETTING: return QStringLiteral("the host's setting");
    case TIS_LINK_SPEED_ENVIRONMENT: return QStringLiteral("TISGRABBER_LINK_SPEED");
    case TIS_LINK_SPEED_KERNEL: return QStringLiteral("network card");
    default: return QStringLiteral("unknown");
    }
}

QString packetSizeLine(const Link& link)
{
    if (link.nPacketBytes == 0)
        return QString();
    QString how;
    switch (link.nPacketSizeFoundBy) {
    case TIS_PACKET_SIZE_LOOPBACK: how = QStringLiteral(", the largest the camera offers, on loopback"); break;
    case TIS_PACKET_SIZE_MTU: how = QStringLiteral(", from the MTU") + whereText(link); break;
    case TIS_PACKET_SIZE_TEST_PACKETS: how = QStringLiteral(", found with test packets") + whereText(link); break;
    default: break;
    }
    return QStringLiteral("  packet size        %1 bytes%2").arg(link.nPacketBytes).arg(how);
}

QString budgetLine(const Link& link)
{
    if (link.nPacketBytes == 0 || isLoopback(link))
        return QString();
    const QString interface = interfaceOf(link);
    QString text;
    if (link.nLinkBitsPerSecond == 0)
        text = interface.isEmpty()
            ? QStringLiteral("off: the link's speed is unknown; set it in Mb/s with TISGRABBER_LINK_SPEED")
            : QStringLiteral("off: the speed of %1 is unknown; set TISGRABBER_LINK_SPEED=%1=1000 for a gigabit link").arg(interface);
    else
        text = QStringLiteral("%1 %2 Mb/s (%3)")
                   .arg(interface, QString::number(link.nLinkBitsPerSecond / 1000000),
                        CStreamLink::speedSourceText(link.nLinkSpeedSource))
            + (link.nCamerasOnLink > 0 ? QStringLiteral(": ") + shareText(link) : QString());
    return QStringLiteral("  bandwidth budget   ") + text;
}

QJsonValue json(const Link& link)
{
    const auto known = [](uint64_t nValue) { return nValue > 0 ? QJsonValue(static_cast<double>(nValue)) : QJsonValue(); };
    const QString interface = interfaceOf(link);
    QJsonValue budget;
    if (link.nLinkBitsPerSecond > 0)
        budget = QJsonObject{{QStringLiteral("linkMbps"), megabits(link.nLinkBitsPerSecond)},
                             {QStringLiteral("speedSource"), speedSourceKey(link.nLinkSpeedSource)},
                             {QStringLiteral("cameras"), static_cast<double>(link.nCamerasOnLink)},
                             {QStringLiteral("linkNeedMbps"), megabits(link.nLinkNeedBitsPerSecond)},
                             {QStringLiteral("needMbps"), megabits(link.nNeedBitsPerSecond)},
                             {QStringLiteral("shareMbps"), megabits(link.nShareBitsPerSecond)},
                             {QStringLiteral("packetDelayTicks"), static_cast<double>(link.nPacketDelayTicks)},
                             {QStringLiteral("fits"), link.bFits != 0}};
    return QJsonObject{{QStringLiteral("packetBytes"), known(link.nPacketBytes)},
                       {QStringLiteral("packetSizeFoundBy"), foundByKey(link.nPacketSizeFoundBy)},
                       {QStringLiteral("interface"), interface.isEmpty() ? QJsonValue() : QJsonValue(interface)},
                       {QStringLiteral("interfaceMtu"), known(link.nInterfaceMtu)},
                       {QStringLiteral("budget"), budget}};
}

bool Watch::isDue(qint64 nNowNs)
{
    if (m_nLastNs != 0 && nNowNs - m_nLastNs < EveryNs)
        return false;
    m_nLastNs = nNowNs;
    return true;
}

void Watch::keep(const Link& link)
{
    m_link = link;
    m_bSeen = true;
}

bool Watch::latest(Link* pLink) const
{
    *pLink = m_link;
    return m_bSeen;
}

} // namespace CStreamLink
