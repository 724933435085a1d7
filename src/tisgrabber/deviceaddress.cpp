// The IPv4 address of an open GigE Vision device, and of the host's interface that reaches it.
#include "deviceaddress.h"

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
