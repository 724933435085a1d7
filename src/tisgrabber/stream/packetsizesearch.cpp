// SPDX-License-Identifier: LGPL-2.1-or-later
// PacketSizeSearch: the largest stream packet that passes from the camera to the host, found with the camera's test packets.
#include "packetsizesearch.h"

#include "deviceaddress.h"
#include "logging.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace PacketSizeSearch {

namespace {

// The bootstrap registers of stream channel 0: the host's port, the packet size with its
// flags, the host's address.
constexpr guint64 kPortRegister = 0x0D00;
constexpr guint64 kPacketSizeRegister = 0x0D04;
constexpr guint64 kDestinationRegister = 0x0D18;
constexpr guint32 kFireTestPacket = 0x80000000u;
constexpr guint32 kDoNotFragment = 0x40000000u;
constexpr guint32 kSizeMask = 0xFFFFu;
constexpr uint32_t kIpUdpBytes = 28;
// A camera answers within a millisecond or two; a size that has not come by then was dropped
// on the way. About ten sizes fail in a search from 576 to 9000.
constexpr std::chrono::milliseconds kProbeWait {30};

class TestPacketSocket {
public:
    explicit TestPacketSocket(const sockaddr_in& local)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in bound = local;
        bound.sin_port = 0;
        socklen_t nLength = sizeof bound;
        if (m_fd >= 0
            && (bind(m_fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0
                || getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &nLength) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_nPort = ntohs(bound.sin_port);
    }
    ~TestPacketSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TestPacketSocket(const TestPacketSocket&) = delete;
    TestPacketSocket& operator=(const TestPacketSocket&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    uint16_t port() const { return m_nPort; }

    void drain()
    {
        while (recv(m_fd, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT) >= 0) {
        }
    }

    // Whether a datagram of nBytes came from the camera's address before the wait ran out;
    // anything else (a late test packet of another size, a stray sender) is passed over.
    bool receives(size_t nBytes, in_addr_t camera)
    {
        const auto deadline = std::chrono::steady_clock::now() + kProbeWait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd watched {m_fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count()) + 1) <= 0)
                return false;
            sockaddr_in from {};
            socklen_t nFrom = sizeof from;
            const ssize_t nRead = recvfrom(m_fd, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                           reinterpret_cast<sockaddr*>(&from), &nFrom);
            if (nRead == static_cast<ssize_t>(nBytes) && from.sin_addr.s_addr == camera)
                return true;
        }
    }

private:
    int m_fd = -1;
    uint16_t m_nPort = 0;
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(65536);
};

bool readRegister(ArvDevice* pDevice, guint64 nAddress, guint32& nValue, const char* szAttempt)
{
    GError* error = nullptr;
    arv_device_read_register(pDevice, nAddress, &nValue, &error);
    return !failed(error, szAttempt);
}

bool writeRegister(ArvDevice* pDevice, guint64 nAddress, guint32 nValue, const char* szAttempt)
{
    GError* error = nullptr;
    arv_device_write_register(pDevice, nAddress, nValue, &error);
    return !failed(error, szAttempt);
}

}

uint32_t largestPassing(uint32_t nSmallest, uint32_t nLargest, uint32_t nIncrement, const Probe& probe)
{
    if (nIncrement == 0 || nLargest < nSmallest)
        return 0;
    if (probe(nLargest))
        return nLargest;
    if (!probe(nSmallest))
        return 0;
    // Steps of the grid: step nLow passes, step nHigh (nLargest, which may lie off the grid) fails.
    uint32_t nLow = 0;
    uint32_t nHigh = (nLargest - nSmallest + nIncrement - 1) / nIncrement;
    while (nHigh - nLow > 1) {
        const uint32_t nMiddle = nLow + (nHigh - nLow) / 2;
        if (probe(nSmallest + nMiddle * nIncrement))
            nLow = nMiddle;
        else
            nHigh = nMiddle;
    }
    return nSmallest + nLow * nIncrement;
}

bool offered(ArvCamera* pCamera)
{
    return arv_device_is_feature_available(arv_camera_get_device(pCamera), "GevSCPSFireTestPacket", nullptr);
}

uint32_t find(ArvCamera* pCamera, uint32_t nMin, uint32_t nLargest, uint32_t nIncrement)
{
    const std::optional<sockaddr_in> local = interfaceAddress(pCamera);
    const std::optional<sockaddr_in> camera = deviceAddress(pCamera);
    if (!local || !camera || nIncrement == 0)
        return 0;
    TestPacketSocket socket(*local);
    if (!socket.isOpen())
        return 0;
    ArvDevice* pDevice = arv_camera_get_device(pCamera);
    guint32 nFoundPort = 0;
    guint32 nFoundDestination = 0;
    guint32 nFoundSize = 0;
    if (!readRegister(pDevice, kPortRegister, nFoundPort, "reading the stream channel's port")
        || !readRegister(pDevice, kDestinationRegister, nFoundDestination, "reading the stream channel's destination")
        || !readRegister(pDevice, kPacketSizeRegister, nFoundSize, "reading the packet size register")
        || !writeRegister(pDevice, kDestinationRegister, ntohl(local->sin_addr.s_addr), "aiming test packets at the host")
        || !writeRegister(pDevice, kPortRegister, socket.port(), "aiming test packets at the host's port"))
        return 0;
    const guint32 nKeptFlags = nFoundSize & ~(kFireTestPacket | kDoNotFragment | kSizeMask);
    const uint32_t nSmallest = nMin >= kSmallest ? nMin : nMin + (kSmallest - nMin + nIncrement - 1) / nIncrement * nIncrement;
    bool bAnswering = true;
    const uint32_t nFound = largestPassing(nSmallest, nLargest, nIncrement, [&](uint32_t nSize) {
        socket.drain();
        bAnswering = bAnswering
            && writeRegister(pDevice, kPacketSizeRegister, nKeptFlags | kFireTestPacket | kDoNotFragment | (nSize & kSizeMask),
                             "firing a test packet");
        return bAnswering && socket.receives(nSize - kIpUdpBytes, camera->sin_addr.s_addr);
    });
    // The caller sets the size; the flags and the destination go back as they were.
    writeRegister(pDevice, kPacketSizeRegister, nFoundSize & ~kFireTestPacket, "restoring the packet size register");
    writeRegister(pDevice, kDestinationRegister, nFoundDestination, "restoring the stream channel's destination");
    writeRegister(pDevice, kPortRegister, nFoundPort, "restoring the stream channel's port");
    return bAnswering ? nFound : 0;
}

}
