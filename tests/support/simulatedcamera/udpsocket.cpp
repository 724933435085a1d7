// SPDX-License-Identifier: LGPL-2.1-or-later
// UDP sockets of the simulated cameras and their helpers: an address as text with a port, a socket bound to one.
#include "udpsocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

sockaddr_in socketAddress(const std::string& strAddress, uint16_t nPort)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(nPort);
    inet_pton(AF_INET, strAddress.c_str(), &address.sin_addr);
    return address;
}

int boundUdpSocket(const std::string& strAddress, uint16_t nPort, bool bReuseAddress, std::string& strWhy)
{
    const int nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int nOn = 1;
    if (nSocket >= 0 && bReuseAddress)
        setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
    const sockaddr_in address = socketAddress(strAddress, nPort);
    if (nSocket >= 0 && bind(nSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return nSocket;
    strWhy = "binding " + strAddress + ":" + std::to_string(nPort) + ": " + std::strerror(errno);
    if (nSocket >= 0)
        close(nSocket);
    return -1;
}
