// SPDX-License-Identifier: LGPL-2.1-or-later
// HostFacts: the host's settings that decide whether a camera's stream arrives: its IPv4 interfaces, sysctls and capabilities.
#include "hostfacts.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bitset>
#include <cstring>

namespace {

constexpr int kCapNetAdmin = 12;
constexpr int kCapNetRaw = 13;

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll()).trimmed();
}

int readNumber(const QString& path, int nDefault)
{
    bool bOk = false;
    const int nValue = readText(path).toInt(&bOk);
    return bOk ? nValue : nDefault;
}

// The capability set the process holds now, from /proc/self/status.
std::bitset<64> effectiveCapabilities()
{
    for (const QString& line : readText(QStringLiteral("/proc/self/status")).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("CapEff:")))
            return std::bitset<64>(line.mid(7).trimmed().toULongLong(nullptr, 16));
    }
    return {};
}

// Through ioctls, which answer for the process's network namespace (/sys/class/net shows the
// namespace of whoever mounted /sys).
bool askInterface(const QString& name, unsigned long nRequest, ifreq* pRequest)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    std::strncpy(pRequest->ifr_name, name.toLatin1().constData(), IFNAMSIZ - 1);
    const bool bAnswered = ioctl(fd, nRequest, pRequest) == 0;
    ::close(fd);
    return bAnswered;
}

int mtuOf(const QString& name)
{
    ifreq request {};
    return askInterface(name, SIOCGIFMTU, &request) ? request.ifr_mtu : 0;
}

int speedOf(const QString& name)
{
    ethtool_cmd command {};
    command.cmd = ETHTOOL_GSET;
    ifreq request {};
    request.ifr_data = reinterpret_cast<char*>(&command);
    if (!askInterface(name, SIOCETHTOOL, &request))
        return -1;
    const uint32_t nSpeed = ethtool_cmd_speed(&command);
    return nSpeed == 0 || nSpeed == static_cast<uint32_t>(SPEED_UNKNOWN) ? -1 : static_cast<int>(nSpeed);
}

int groOf(const QString& name)
{
    ethtool_value value {};
    value.cmd = ETHTOOL_GGRO;
    ifreq request {};
    request.ifr_data = reinterpret_cast<char*>(&value);
    if (!askInterface(name, SIOCETHTOOL, &request))
        return -1;
    return value.data != 0 ? 1 : 0;
}

HostInterface describe(const ifaddrs& entry)
{
    HostInterface interface;
    interface.strName = QString::fromLocal8Bit(entry.ifa_name);
    interface.nAddress = ntohl(reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr.s_addr);
    if (entry.ifa_netmask != nullptr)
        interface.nPrefix = __builtin_popcount(reinterpret_cast<const sockaddr_in*>(entry.ifa_netmask)->sin_addr.s_addr);
    interface.bLoopback = (entry.ifa_flags & IFF_LOOPBACK) != 0;
    interface.nMtu = mtuOf(interface.strName);
    interface.nSpeedMbps = speedOf(interface.strName);
    interface.nRpFilterOwn = readNumber(QStringLiteral("/proc/sys/net/ipv4/conf/%1/rp_filter").arg(interface.strName), 0);
    interface.nRpFilterAll = readNumber(QStringLiteral("/proc/sys/net/ipv4/conf/all/rp_filter"), 0);
    interface.nRpFilter = std::max(interface.nRpFilterOwn, interface.nRpFilterAll);
    interface.nGro = groOf(interface.strName);
    return interface;
}

} // namespace

bool HostInterface::holds(uint32_t nOther) const
{
    const uint32_t nMask = nPrefix == 0 ? 0 : ~uint32_t {0} << (32 - nPrefix);
    return (nAddress & nMask) == (nOther & nMask);
}

QString addressText(uint32_t nAddress)
{
    return QStringLiteral("%1.%2.%3.%4").arg(nAddress >> 24).arg((nAddress >> 16) & 0xff).arg((nAddress >> 8) & 0xff).arg(nAddress & 0xff);
}

HostFacts HostFacts::read()
{
    HostFacts facts;
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) == 0) {
        for (const ifaddrs* pEntry = pList; pEntry != nullptr; pEntry = pEntry->ifa_next) {
            if (pEntry->ifa_addr != nullptr && pEntry->ifa_addr->sa_family == AF_INET && (pEntry->ifa_flags & IFF_UP) != 0)
                facts.interfaces << describe(*pEntry);
        }
        freeifaddrs(pList);
    }
    facts.nRmemMax = readText(QStringLiteral("/proc/sys/net/core/rmem_max")).toULongLong();
    const std::bitset<64> capabilities = effectiveCapabilities();
    facts.bNetAdmin = capabilities.test(kCapNetAdmin);
    facts.bNetRaw = capabilities.test(kCapNetRaw);
    const QStringList range = readText(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range")).split(QLatin1Char('\t'));
    if (range.size() == 2) {
        facts.nLocalPortFirst = range[0].toInt();
        facts.nLocalPortLast = range[1].toInt();
    }
    facts.strReceiver = qEnvironmentVariable("TISGRABBER_RECEIVER");
    return facts;
}

// The kernel's own choice: a UDP socket connected to the address takes the source address of
// the route, which names the interface. Nothing is sent.
int HostFacts::routeTo(uint32_t nAddress) const
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(3956);
    target.sin_addr.s_addr = htonl(nAddress);
    sockaddr_in local {};
    socklen_t nLength = sizeof local;
    const bool bRouted = connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&local), &nLength) == 0;
    ::close(fd);
    if (!bRouted)
        return -1;
    for (int i = 0; i < interfaces.size(); ++i) {
        if (interfaces[i].nAddress == ntohl(local.sin_addr.s_addr))
            return i;
    }
    return -1;
}

int HostFacts::subnetOf(uint32_t nAddress) const
{
    for (int i = 0; i < interfaces.size(); ++i) {
        if (interfaces[i].holds(nAddress))
            return i;
    }
    return -1;
}
