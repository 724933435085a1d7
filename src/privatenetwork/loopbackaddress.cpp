// SPDX-License-Identifier: LGPL-2.1-or-later
// Giving the loopback interface the extra 127.0.0.x address that a fake camera listens on.
#include "loopbackaddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool isAssigned(in_addr address)
{
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return false;
    bool bFound = false;
    for (const ifaddrs* p = pList; p != nullptr && !bFound; p = p->ifa_next) {
        // An interface may have no address, and the list mixes families, so both tests must come
        // before the cast. Both sides are in network byte order and compare directly.
        if (p->ifa_addr != nullptr && p->ifa_addr->sa_family == AF_INET)
            bFound = reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr == address.s_addr;
    }
    freeifaddrs(pList);
    return bFound;
}

// Serves both the address and the netmask request: in ifreq the two share the same storage, so
// filling ifr_addr fills either. On failure strWhy names the label and the system's error.
bool setAddress(int fd, const char* szLabel, unsigned long nRequest, in_addr address, std::string& strWhy)
{
    ifreq request {};
    std::snprintf(request.ifr_name, IFNAMSIZ, "%s", szLabel);
    sockaddr_in socketAddress {};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr = address;
    std::memcpy(&request.ifr_addr, &socketAddress, sizeof socketAddress);
    if (ioctl(fd, nRequest, &request) == 0)
        return true;
    strWhy = std::string("configuring ") + szLabel + ": " + std::strerror(errno);
    return false;
}

}

bool ensureLoopbackAddress(const std::string& strAddress, std::string& strWhy)
{
    in_addr address {};
    if (inet_pton(AF_INET, strAddress.c_str(), &address) != 1 || (ntohl(address.s_addr) >> 24) != 127) {
        strWhy = strAddress + " is not a loopback address";
        return false;
    }
    // Returning here means that an address already present needs no right to configure interfaces.
    if (isAssigned(address))
        return true;

    // An alias label of lo, as ifconfig makes them; the kernel keeps it as a secondary address.
    char szLabel[IFNAMSIZ];
    std::snprintf(szLabel, sizeof szLabel, "lo:vx%u", static_cast<unsigned>(ntohl(address.s_addr) & 0xFFFFu));
    // Only a handle for the ioctl calls; nothing is sent through it.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        strWhy = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    in_addr netmask {};
    netmask.s_addr = htonl(0xFF000000u);
    // The address goes first because setting it creates the alias that the netmask request then
    // names. If it fails, the netmask is not tried and strWhy keeps the first error.
    const bool bDone = setAddress(fd, szLabel, SIOCSIFADDR, address, strWhy)
        && setAddress(fd, szLabel, SIOCSIFNETMASK, netmask, strWhy);
    ::close(fd);
    if (bDone && !isAssigned(address)) {
        strWhy = strAddress + " did not appear on lo";
        return false;
    }
    return bDone;
}
