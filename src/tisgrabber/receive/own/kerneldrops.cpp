// SPDX-License-Identifier: LGPL-2.1-or-later
// KernelDrops: the datagrams the kernel dropped at a stream socket whose buffer was full, told by SO_RXQ_OVFL.
#include "kerneldrops.h"

#include "controlmessage.h"
#include "logging.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The most SO_RCVBUF may ask without CAP_NET_ADMIN; -1 where it cannot be read.
long rmemMax()
{
    long nBytes = -1;
    if (FILE* pFile = std::fopen("/proc/sys/net/core/rmem_max", "r")) {
        if (std::fscanf(pFile, "%ld", &nBytes) != 1)
            nBytes = -1;
        std::fclose(pFile);
    }
    return nBytes;
}

}

bool KernelDrops::ask(int fd)
{
    const int nOn = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &nOn, sizeof nOn) == 0)
        return true;
    qCDebug(lcGrabber, "the stream socket does not count its drops: %s", std::strerror(errno));
    return false;
}

uint32_t KernelDrops::toldDrops(const msghdr& message)
{
    const std::optional<uint32_t> nCount = controlValue<uint32_t>(message, SOL_SOCKET, SO_RXQ_OVFL);
    if (!nCount)
        return 0;
    const uint32_t nNew = *nCount - m_nTold;
    // A datagram queued before a later one was read may tell an older count.
    if (nNew > UINT32_MAX / 2)
        return 0;
    m_nTold = *nCount;
    return nNew;
}

void warnKernelDrops(uint64_t nDropped, int nAskedBytes, int nGrantedBytes)
{
    const long nMax = rmemMax();
    if (nGrantedBytes < nAskedBytes) {
        qCWarning(lcGrabber,
                  "the stream socket's buffer was full: the kernel dropped %llu datagrams of the camera's; the buffer has %d bytes of"
                  " the %d asked, as net.core.rmem_max is %ld: raise it to %d (sysctl -w net.core.rmem_max=%d), or give the process"
                  " CAP_NET_ADMIN",
                  static_cast<unsigned long long>(nDropped), nGrantedBytes, nAskedBytes, nMax, nAskedBytes, nAskedBytes);
        return;
    }
    qCWarning(lcGrabber,
              "the stream socket's buffer was full: the kernel dropped %llu datagrams of the camera's; the buffer has the %d bytes"
              " asked (net.core.rmem_max is %ld), so the receive thread fell behind: a frame callback that takes longer than the"
              " frames come, or too few free cores",
              static_cast<unsigned long long>(nDropped), nGrantedBytes, nMax);
}
