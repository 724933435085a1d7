// Sizing a GigE Vision stream's receive socket before its first packet arrives.
#include "socketbuffer.h"

#include "logging.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Descriptors that are not sockets fail getsockname and so drop out here. The type check matters
// because a TCP socket may hold the same port number as the stream's UDP one.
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

int resize(int fd, int nBytes)
{
    // The forcing variant passes net.core.rmem_max where the process may (CAP_NET_ADMIN).
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &nBytes, sizeof nBytes) != 0
        && setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nBytes, sizeof nBytes) != 0) {
        qCWarning(lcGrabber, "sizing the stream socket failed: %s", std::strerror(errno));
        return 0;
    }
    int nGranted = 0;
    socklen_t nLength = sizeof nGranted;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nGranted, &nLength);
    return nGranted;
}

}

int sizeStreamSocket(ArvGvStream* pStream, int nBytes)
{
    const uint16_t nPort = arv_gv_stream_get_port(pStream);
    DIR* pDir = opendir("/proc/self/fd");
    if (pDir == nullptr) {
        qCWarning(lcGrabber, "cannot list the process's sockets: %s", std::strerror(errno));
        return 0;
    }
    bool bFound = false;
    int nGranted = 0;
    while (const dirent* pEntry = readdir(pDir)) {
        char* pEnd = nullptr;
        const long fd = std::strtol(pEntry->d_name, &pEnd, 10);
        if (*pEnd != '\0' || pEnd == pEntry->d_name || fd == dirfd(pDir))
            continue;
        if (isBoundTo(static_cast<int>(fd), nPort)) {
            bFound = true;
            nGranted = resize(static_cast<int>(fd), nBytes);
            break;
        }
    }
    closedir(pDir);
    if (!bFound)
        qCWarning(lcGrabber, "no socket found on stream port %u", static_cast<unsigned>(nPort));
    return nGranted;
}
