// SPDX-License-Identifier: LGPL-2.1-or-later
// The IPv4 address of an open GigE Vision device, and of the host's interface that reaches it.
#include "deviceaddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstring>

namespace {

std::optional<sockaddr_in> native(GSocketAddress* pAddress)
{
    sockaddr_in address {};
    if (pAddress == nullptr || !g_socket_address_to_native(pAddress, &address, sizeof address, nullptr) || address.sin_family != AF_INET)
        return std::nullopt;
    return address;
}

}

std::optional<sockaddr_in> deviceAddress(ArvCamera* pCamera)
{
    return native(arv_gv_device_get_device_address(ARV_GV_DEVICE(arv_camera_get_device(pCamera))));
}

std::optional<sockaddr_in> interfaceAddress(ArvCamera* pCamera)
{
    return native(arv_gv_device_get_interface_address(ARV_GV_DEVICE(arv_camera_get_device(pCamera))));
}

std::string interfaceName(ArvCamera* pCamera)
{
    const std::optional<sockaddr_in> local = interfaceAddress(pCamera);
    if (!local)
        return {};
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return {};
    std::string strName;
    for (const ifaddrs* p = pList; p != nullptr && strName.empty(); p = p->ifa_next) {
        if (p->ifa_addr != nullptr && p->ifa_addr->sa_family == AF_INET && p->ifa_name != nullptr
            && reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr == local->sin_addr.s_addr)
            strName.assign(p->ifa_name, strnlen(p->ifa_name, IFNAMSIZ));
    }
    freeifaddrs(pList);
    return strName;
}

bool isDeviceAddress(uint32_t nAddress)
{
    constexpr uint32_t kThisNetwork = 0x00000000;
    constexpr uint32_t kBroadcast = 0xFFFFFFFF;
    const bool bThisNetwork = (nAddress & 0xFF000000) == kThisNetwork;
    const bool bMulticast = (nAddress & 0xF0000000) == 0xE0000000;
    return !bThisNetwork && !bMulticast && nAddress != kBroadcast;
}

bool isDeviceAddress(const std::string& strAddress)
{
    in_addr address {};
    return inet_pton(AF_INET, strAddress.c_str(), &address) == 1 && isDeviceAddress(ntohl(address.s_addr));
}

// Aravis opens an address it was given as it stands, 0.0.0.0 too, which reaches whatever
// listens on the host's own control port: such an open streams nothing.
std::string unstreamableAddress(ArvCamera* pCamera)
{
    const std::optional<sockaddr_in> address = deviceAddress(pCamera);
    if (!address)
        return "its IPv4 address is unknown";
    if (isDeviceAddress(ntohl(address->sin_addr.s_addr)))
        return {};
    char szAddress[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address->sin_addr, szAddress, sizeof szAddress);
    return std::string("its address ") + szAddress + " is no device's";
}
