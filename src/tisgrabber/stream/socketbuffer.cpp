// SPDX-License-Identifier: LGPL-2.1-or-later
// The UDP socket of a GigE Vision stream: finding it, sizing it before its first packet, and
// asking whether packets reached it.
#include "socketbuffer.h"

#include "logging.h"
#include "opendescriptors.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool isBoundTo(int fd, uint16_t nPort)
{
    sockaddr_in address {};
    socklen_t nLength = sizeof address;
    int nType = 0;
    socklen_t nTypeLength = sizeof nType;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength) == 0
        && address.sin_family == AF_INET && ntohs(address.sin_port) == nPort
        && getsockopt(fd, SOL_SOCKET, SO_TYPE, &nType, &nTypeLength) == 0 && nType == SOCK_DGRAM;
}

}

int findStreamSocket(ArvGvStream* pStream)
{
    const uint16_t nPort = arv_gv_stream_get_port(pStream);
    const int nFound = findOpenDescriptor([nPort](int fd) { return isBoundTo(fd, nPort); });
    if (nFound < 0)
        qCWarning(lcGrabber, "no socket found on stream port %u", static_cast<unsigned>(nPort));
    return nFound;
}

SocketBufferSize sizeStreamSocket(int fd, int nBytes, bool bForce)
{
    SocketBufferSize size;
    size.nAsked = nBytes;
    if (fd < 0)
        return size;
    if ((!bForce || setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &nBytes, sizeof nBytes) != 0)
        && setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nBytes, sizeof nBytes) != 0) {
        qCWarning(lcGrabber, "sizing the stream socket failed: %s", std::strerror(errno));
        return size;
    }
    int nReported = 0;
    socklen_t nLength = sizeof nReported;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nReported, &nLength);
    size.nGranted = nReported / 2;
    return size;
}

int queuedBytes(int fd)
{
    int nBytes = 0;
    return fd >= 0 && ioctl(fd, SIOCINQ, &nBytes) == 0 ? nBytes : 0;
}
