// SPDX-License-Identifier: LGPL-2.1-or-later
// StreamSettings: how one device's stream is set up, chosen once when the device opens.
#include "streamsettings.h"

#include "deviceaddress.h"
#include "logging.h"
#include "packetsizesearch.h"
#include "socketbuffer.h"
#include "streamcounters.h"
#include "tisgrabberlink.h"
#include "tisgrabberstats.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// 16 MB holds about sixty 512 x 512 Mono8 frames, some 60 ms at the fake camera's top rate on
// loopback and over 100 ms of a saturated gigabit link: a stream thread the scheduler keeps
// off the processor that long still loses nothing. 4 MB (about 16 ms there) was lossless
// on an idle machine but not on a loaded two-core one.
constexpr int kSocketBufferBytes = StreamSettings::kSocketBufferBytes;
// The UDP socket of a stream that receives through the packet socket is never read; the
// kernel drops what does not fit, so a small buffer keeps it from pinning 16 MB of stale
// packets per camera, and still shows whether packets reach the port.
constexpr int kUnreadSocketBufferBytes = 64 * 1024;
// What Aravis itself is asked for when the socket could not be sized up front; the kernel
// caps it at net.core.rmem_max.
constexpr int kAravisSocketBufferBytes = 4 * 1024 * 1024;

// The GigE Vision bootstrap register of the control protocol's capabilities, and its bit
// that says the device answers packet resend requests.
constexpr guint64 kGvcpCapabilityRegister = 0x0934;
constexpr guint32 kGvcpCapabilityPacketResend = 1u << 2;

bool isLoopback(ArvCamera* pCamera)
{
    GSocketAddress* pAddress = arv_gv_device_get_device_address(ARV_GV_DEVICE(arv_camera_get_device(pCamera)));
    if (pAddress == nullptr || !G_IS_INET_SOCKET_ADDRESS(pAddress))
        return false;
    return g_inet_address_get_is_loopback(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(pAddress)));
}

// The MTU of the host's interface of that name; 0 for none.
int interfaceMtu(const std::string& strInterface)
{
    if (strInterface.empty())
        return 0;
    ifreq request {};
    std::snprintf(request.ifr_name, IFNAMSIZ, "%s", strInterface.c_str());
    int nMtu = 0;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd >= 0 && ioctl(fd, SIOCGIFMTU, &request) == 0)
        nMtu = request.ifr_mtu;
    if (fd >= 0)
        ::close(fd);
    return nMtu;
}

struct PacketSizeBounds {
    gint64 nMin = 0;
    gint64 nMax = 0;
    gint64 nIncrement = 1;
};

// 0 bounds when they cannot be read.
PacketSizeBounds packetSizeBounds(ArvDevice* pDevice)
{
    GError* error = nullptr;
    PacketSizeBounds bounds;
    arv_device_get_integer_feature_bounds(pDevice, "GevSCPSPacketSize", &bounds.nMin, &bounds.nMax, &error);
    if (failed(error, "reading the packet size bounds"))
        return {};
    bounds.nIncrement = std::max<gint64>(arv_device_get_integer_feature_increment(pDevice, "GevSCPSPacketSize", &error), 1);
    failed(error, "reading the packet size increment");
    return bounds;
}

// The largest packet size the camera offers that the interface carries unfragmented (the
// size counts the IP and UDP headers, as the MTU does); 0 when the bounds cannot be read.
gint64 largestFittingPacket(const PacketSizeBounds& bounds, int nMtu)
{
    if (nMtu <= 0 || nMtu >= bounds.nMax)
        return bounds.nMax;
    return std::max(bounds.nMin, bounds.nMin + (nMtu - bounds.nMin) / bounds.nIncrement * bounds.nIncrement);
}

const char* foundByName(uint32_t nFoundBy)
{
    switch (nFoundBy) {
    case TIS_PACKET_SIZE_LOOPBACK:
        return "the largest the camera offers, on loopback";
    case TIS_PACKET_SIZE_MTU:
        return "from the interface's MTU";
    case TIS_PACKET_SIZE_TEST_PACKETS:
        return "found with test packets";
    default:
        return "as the camera had it";
    }
}

// Read at each open, so a host may choose per device. An unknown value is named once an open
// and the default taken.
std::string receiverChoice()
{
    const char* szChoice = std::getenv("TISGRABBER_RECEIVER");
    if (szChoice == nullptr || szChoice[0] == '\0')
        return "gvsp";
    const std::string strChoice(szChoice, strnlen(szChoice, 16));
    if (strChoice == "gvsp" || strChoice == "packet" || strChoice == "udp")
        return strChoice;
    qCWarning(lcGrabber, "TISGRABBER_RECEIVER is \"%s\", none of gvsp, packet and udp: the library's own receiver is used",
              strChoice.c_str());
    return "gvsp";
}

bool answersResend(ArvCamera* pCamera)
{
    guint32 nCapabilities = 0;
    GError* error = nullptr;
    arv_device_read_register(arv_camera_get_device(pCamera), kGvcpCapabilityRegister, &nCapabilities, &error);
    if (failed(error, "reading the control protocol capabilities"))
        return false;
    return (nCapabilities & kGvcpCapabilityPacketResend) != 0;
}

// The test Aravis's stream thread makes before it takes the packet socket: a packet socket,
// opened by a thread of the same credentials (CAP_NET_RAW in the network namespace's user
// namespace). Where it fails, Aravis receives through the UDP socket on its own. Protocol 0
// takes the same permission and, unlike Aravis's ETH_P_ALL, no copy of the interface's traffic
// while it is open.
bool mayOpenPacketSocket()
{
    const int fd = socket(AF_PACKET, SOCK_RAW, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

const char* pathName(StreamSettings::Receiver receiver, bool bPacketSocket)
{
    if (receiver == StreamSettings::Receiver::Gvsp)
        return "library's own receiver";
    return bPacketSocket ? "packet socket" : "UDP socket";
}

void reportSmallBuffer(const SocketBufferSize& size, StreamCounters* pCounters)
{
    if (size.nGranted <= 0 || size.nGranted >= size.nAsked || pCounters->bSmallBufferReported.exchange(true))
        return;
    qCWarning(lcGrabber,
              "the stream socket got a receive buffer of %d bytes, less than the %d asked: frames may break in bursts;"
              " raise net.core.rmem_max to at least %d (sysctl -w net.core.rmem_max=%d) or give the process CAP_NET_ADMIN",
              size.nGranted, size.nAsked, size.nAsked, size.nAsked);
}

}

StreamSettings StreamSettings::choose(ArvCamera* pCamera)
{
    StreamSettings settings;
    settings.bLoopback = isLoopback(pCamera);
    settings.bResend = answersResend(pCamera);
    const std::string strChoice = receiverChoice();
    settings.receiver = strChoice == "packet" || strChoice == "udp" ? Receiver::Aravis : Receiver::Gvsp;
    settings.bPacketSocket = strChoice == "packet" && mayOpenPacketSocket();
    return settings;
}

uint32_t StreamSettings::receivePath() const
{
    if (receiver == Receiver::Gvsp)
        return TIS_RECEIVE_PATH_GVSP;
    return bPacketSocket ? TIS_RECEIVE_PATH_PACKET : TIS_RECEIVE_PATH_UDP;
}

void StreamSettings::applyToDevice(ArvCamera* pCamera)
{
    arv_camera_gv_set_stream_options(pCamera, bPacketSocket ? ARV_GV_STREAM_OPTION_NONE
                                                            : ARV_GV_STREAM_OPTION_PACKET_SOCKET_DISABLED);
    // Searched once an open: a fall-back to Aravis's stream keeps what was found.
    if (nPacketBytes == 0)
        choosePacketSize(pCamera);
    GError* error = nullptr;
    if (nPacketBytes > 0) {
        arv_camera_gv_set_packet_size(pCamera, static_cast<gint>(nPacketBytes), &error);
        failed(error, "setting the packet size");
    }
    const guint nPacketSize = arv_camera_gv_get_packet_size(pCamera, &error);
    failed(error, "reading the packet size");
    if (bLoopback)
        qCDebug(lcGrabber, "loopback device: %s, packet size %u, %s", pathName(receiver, bPacketSocket), nPacketSize,
                foundByName(nPacketSizeFoundBy));
    else
        qCDebug(lcGrabber, "network device: %s, interface %s MTU %d, packet size %u, %s", pathName(receiver, bPacketSocket),
                strInterface.c_str(), nInterfaceMtu, nPacketSize, foundByName(nPacketSizeFoundBy));
}

// Loopback carries any packet size, so there the largest the camera offers means the fewest
// packets per frame; elsewhere the largest the interface's MTU carries, or, where the camera
// fires test packets, the largest of those that reaches the host: a switch or link on the way
// may carry less than the host's interface.
void StreamSettings::choosePacketSize(ArvCamera* pCamera)
{
    strInterface = interfaceName(pCamera);
    nInterfaceMtu = bLoopback ? 0 : interfaceMtu(strInterface);
    const PacketSizeBounds bounds = packetSizeBounds(arv_camera_get_device(pCamera));
    const gint64 nFitting = largestFittingPacket(bounds, nInterfaceMtu);
    if (nFitting <= 0)
        return;
    nPacketBytes = static_cast<uint32_t>(nFitting);
    nPacketSizeFoundBy = bLoopback ? TIS_PACKET_SIZE_LOOPBACK : TIS_PACKET_SIZE_MTU;
    if (bLoopback || nInterfaceMtu <= 0 || !PacketSizeSearch::offered(pCamera))
        return;
    const auto began = std::chrono::steady_clock::now();
    const uint32_t nFound = PacketSizeSearch::find(pCamera, static_cast<uint32_t>(bounds.nMin), nPacketBytes,
                                                   static_cast<uint32_t>(bounds.nIncrement));
    const auto nMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    if (nFound == 0) {
        qCDebug(lcGrabber, "no test packet reached the host in %lld ms; the packet size is taken from the MTU",
                static_cast<long long>(nMilliseconds));
        return;
    }
    qCDebug(lcGrabber, "packet size %u found with test packets in %lld ms (the MTU allows %u)", nFound,
            static_cast<long long>(nMilliseconds), nPacketBytes);
    nPacketBytes = nFound;
    nPacketSizeFoundBy = TIS_PACKET_SIZE_TEST_PACKETS;
}

void StreamSettings::applyToStream(ArvStream* pStream, int fdStream, StreamCounters* pCounters) const
{
    const SocketBufferSize size = bPacketSocket ? sizeStreamSocket(fdStream, kUnreadSocketBufferBytes, false)
                                                : sizeStreamSocket(fdStream, kSocketBufferBytes, true);
    // A fixed size of 0 tells Aravis to leave the socket alone; any other size it sets itself
    // with the plain option at the first frame, which would cap ours at net.core.rmem_max.
    g_object_set(pStream,
                 "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_FIXED,
                 "socket-buffer-size", size.nGranted > 0 ? 0 : kAravisSocketBufferBytes,
                 "packet-resend", bResend ? ARV_GV_STREAM_PACKET_RESEND_ALWAYS : ARV_GV_STREAM_PACKET_RESEND_NEVER,
                 nullptr);
    record(size, pCounters);
}

void StreamSettings::record(const SocketBufferSize& size, StreamCounters* pCounters) const
{
    pCounters->nReceivePath.store(receivePath(), std::memory_order_relaxed);
    pCounters->nSocketBufferAsked.store(static_cast<uint64_t>(size.nAsked), std::memory_order_relaxed);
    pCounters->nSocketBufferGranted.store(static_cast<uint64_t>(size.nGranted), std::memory_order_relaxed);
    pCounters->nPacketBytes.store(nPacketBytes, std::memory_order_relaxed);
    pCounters->nPacketSizeFoundBy.store(nPacketSizeFoundBy, std::memory_order_relaxed);
    pCounters->nInterfaceMtu.store(static_cast<uint32_t>(nInterfaceMtu), std::memory_order_relaxed);
    pCounters->nInterfaceIndex.store(strInterface.empty() ? 0 : if_nametoindex(strInterface.c_str()), std::memory_order_relaxed);
    qCDebug(lcGrabber, "stream receives through the %s, socket buffer %d bytes granted of %d asked, packet resend %s",
            pathName(receiver, bPacketSocket), size.nGranted, size.nAsked, bResend ? "on" : "off");
    reportSmallBuffer(size, pCounters);
}

void StreamSettings::fallBackToAravis(ArvCamera* pCamera)
{
    receiver = Receiver::Aravis;
    bPacketSocket = mayOpenPacketSocket();
    applyToDevice(pCamera);
}

void StreamSettings::fallBackToUdp(ArvCamera* pCamera)
{
    bPacketSocket = false;
    arv_camera_gv_set_stream_options(pCamera, ARV_GV_STREAM_OPTION_PACKET_SOCKET_DISABLED);
}
