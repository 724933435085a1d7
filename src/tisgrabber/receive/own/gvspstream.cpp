// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspStream: a device's stream received by the library's own GVSP receiver.
#include "gvspstream.h"

#include "deviceaddress.h"
#include "extendedids.h"
#include "gvspframe.h"
#include "gvspreceiver.h"
#include "logging.h"
#include "socketbuffer.h"
#include "sourceport.h"
#include "streamcounters.h"
#include "tisgrabberpackets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The GigE Vision bootstrap registers of stream channel 0: its host port (and with a port not
// 0, the channel open) and its destination address.
constexpr guint64 kStreamChannelPort = 0x0D00;
constexpr guint64 kStreamChannelDestination = 0x0D18;
// Frames in progress at once: reordering across a frame's end and a late trailer need two; the
// host's callback runs on the receive thread, and the socket's buffer holds what comes meanwhile.
// With resend a frame waits for its lost packets (asked every 20 ms, given up 100 ms after its
// last packet) while later ones come: as Aravis's buffers, up to 16 and about 64 MB of them.
constexpr uint32_t kFramesInProgress = 4;
constexpr uint32_t kFramesInProgressWithResend = 16;
constexpr uint64_t kMaxBytesInProgress = 64u * 1024u * 1024u;

uint32_t framesInProgress(uint32_t nPayload, bool bResend)
{
    if (!bResend)
        return kFramesInProgress;
    return static_cast<uint32_t>(std::clamp<uint64_t>(kMaxBytesInProgress / nPayload, kFramesInProgress, kFramesInProgressWithResend));
}
constexpr uint32_t kImagePayload = 1;
constexpr uint32_t kImageWithChunks = 0x4001;

// A UDP socket on the interface that reaches the camera, on a port the system picks.
int openStreamSocket(const sockaddr_in& interface, uint16_t& nPort)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local = interface;
    local.sin_port = 0;
    socklen_t nLength = sizeof local;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &nLength) != 0) {
        qCDebug(lcGrabber, "own receiver: no stream socket on the camera's interface: %s", std::strerror(errno));
        ::close(fd);
        return -1;
    }
    nPort = ntohs(local.sin_port);
    return fd;
}

// The leader's claims as the frame path takes them; a size past int32 claims nothing.
int32_t claimed(uint32_t nValue)
{
    return nValue <= static_cast<uint32_t>(INT32_MAX) ? static_cast<int32_t>(nValue) : 0;
}

// A spoilt packet is the telling cause where a frame also lacks some.
FrameBreak breakOf(const GvspFrame& frame)
{
    if (frame.bComplete)
        return FrameBreak::None;
    return frame.bSpoilt ? FrameBreak::SpoiltPackets : FrameBreak::MissingPackets;
}

ReceivedFrame receivedFrame(const GvspFrame& frame)
{
    ReceivedFrame received;
    received.nFrameId = frame.nBlockId;
    received.bWhole = frame.bComplete;
    received.packetBreak = breakOf(frame);
    received.nPayloadType = claimed(frame.nPayloadType);
    received.bCarriesImage = frame.bLeader && (frame.nPayloadType == kImagePayload || frame.nPayloadType == kImageWithChunks);
    received.nWidth = claimed(frame.nWidth);
    received.nHeight = claimed(frame.nHeight);
    received.nPixelFormat = frame.nPixelFormat;
    received.pData = frame.pData;
    received.nReceived = frame.nBytes;
    return received;
}

// The receiver's running totals: received and missing packets, resend requests, resent and
// recovered, late (and otherwise unplaceable) and error packets, and the datagrams the kernel
// dropped at its socket.
PacketTally tallyOf(const GvspReceiver& receiver)
{
    PacketTally tally;
    tally.nCounted = TIS_PACKETS_RECEIVED | TIS_PACKETS_MISSING | TIS_PACKETS_RESEND_REQUESTS | TIS_PACKETS_RESENT
        | TIS_PACKETS_RECOVERED | TIS_PACKETS_LATE | TIS_PACKETS_ERROR | TIS_PACKETS_FOREIGN | TIS_PACKETS_KERNEL_DROPPED;
    tally.nReceived = receiver.receivedPackets();
    tally.nMissing = receiver.missingPackets();
    tally.nRecovered = receiver.recoveredPackets();
    tally.nResendRequests = receiver.resendRequests();
    tally.nResent = receiver.resentPackets();
    tally.nLate = receiver.ignoredPackets();
    tally.nError = receiver.errorPackets();
    tally.nKernelDropped = receiver.kernelDropped();
    return tally;
}

}

GvspStream::GvspStream(ArvCamera* pCamera, const StreamSink& sink, uint32_t nPayload)
    : LiveStream(sink, nPayload)
    , m_pCamera(static_cast<ArvCamera*>(g_object_ref(pCamera)))
{
}

std::unique_ptr<GvspStream> GvspStream::create(ArvCamera* pCamera, const StreamSettings& settings, const StreamSink& sink)
{
    GError* error = nullptr;
    const guint nPayload = arv_camera_get_payload(pCamera, &error);
    if (failed(error, "reading the payload size") || nPayload == 0)
        return nullptr;
    const guint nPacketSize = arv_camera_gv_get_packet_size(pCamera, &error);
    if (failed(error, "reading the packet size"))
        return nullptr;
    ArvGvDevice* pDevice = ARV_GV_DEVICE(arv_camera_get_device(pCamera));
    const std::optional<sockaddr_in> interface = interfaceAddress(pCamera);
    const std::optional<sockaddr_in> camera = deviceAddress(pCamera);
    if (!interface || !camera) {
        qCDebug(lcGrabber, "own receiver: the camera's address or the interface that reaches it is unknown");
        return nullptr;
    }
    uint16_t nPort = 0;
    const int fd = openStreamSocket(*interface, nPort);
    if (fd < 0)
        return nullptr;

    std::unique_ptr<GvspStream> pLive(new GvspStream(pCamera, sink, nPayload));
    GvspReceiver::Config config;
    config.fdSocket = fd;
    config.camera = *camera;
    config.camera.sin_port = 0;
    config.nPayloadBytes = nPayload;
    config.nPacketBytes = nPacketSize;
    config.bExtendedIds = extendedIds(ARV_DEVICE(pDevice));
    config.nBuffers = framesInProgress(nPayload, settings.bResend);
    config.bResend = settings.bResend;
    config.nSocketBufferBytes = StreamSettings::kSocketBufferBytes;
    config.pForeignPackets = &sink.pCounters->nForeignPackets;
    GvspStream* pSelf = pLive.get();
    pLive->m_pReceiver = GvspReceiver::start(config, [pSelf](const GvspFrame& frame) { pSelf->onFrame(frame); });
    if (pLive->m_pReceiver == nullptr)
        return nullptr;
    pLive->m_pStarted.store(pLive->m_pReceiver.get(), std::memory_order_release);
    // The address first: a port not 0 opens the channel, which then streams to both.
    arv_device_write_register(ARV_DEVICE(pDevice), kStreamChannelDestination, ntohl(interface->sin_addr.s_addr), &error);
    if (!failed(error, "setting the stream destination"))
        arv_device_write_register(ARV_DEVICE(pDevice), kStreamChannelPort, nPort, &error);
    if (failed(error, "setting the stream port"))
        return nullptr;
    SocketBufferSize size;
    size.nAsked = config.nSocketBufferBytes;
    size.nGranted = pLive->m_pReceiver->grantedSocketBuffer();
    settings.record(size, sink.pCounters.get());
    qCDebug(lcGrabber, "stream of %u frames in progress of %u bytes, packet size %u, on port %u", config.nBuffers, nPayload,
            nPacketSize, static_cast<unsigned>(nPort));
    return pLive;
}

GvspStream::~GvspStream()
{
    stopReceiving();
    GError* error = nullptr;
    arv_device_write_register(arv_camera_get_device(m_pCamera), kStreamChannelPort, 0, &error);
    failed(error, "closing the stream channel");
    g_object_unref(m_pCamera);
}

void GvspStream::stopReceiving()
{
    if (m_pReceiver == nullptr || m_bStopped)
        return;
    m_bStopped = true;
    m_pReceiver->stop();
    countPackets();
    qCDebug(lcGrabber, "own receiver stopped: %llu frames handed on, %llu resend requests, %llu packets resent, %llu packets"
                       " ignored, %llu with an error status, %llu dropped by the kernel; %llu reads of %llu datagrams",
            static_cast<unsigned long long>(m_pReceiver->framesHandedOn()), static_cast<unsigned long long>(m_pReceiver->resendRequests()),
            static_cast<unsigned long long>(m_pReceiver->resentPackets()), static_cast<unsigned long long>(m_pReceiver->ignoredPackets()),
            static_cast<unsigned long long>(m_pReceiver->errorPackets()), static_cast<unsigned long long>(m_pReceiver->kernelDropped()),
            static_cast<unsigned long long>(m_pReceiver->reads()), static_cast<unsigned long long>(m_pReceiver->segments()));
}

uint64_t GvspStream::discardedPackets() const
{
    return m_pReceiver != nullptr ? m_pReceiver->ignoredPackets() : 0;
}

// The receiver's packet counts reach the open's at each frame, and at each stop, so a run
// whose packets reached no frame is counted too.
void GvspStream::onPause()
{
    m_pReceiver->pause();
    countPackets();
}

void GvspStream::onResume()
{
    m_pReceiver->resume(SourcePort::fromRegister(m_pCamera));
}

void GvspStream::onFrame(const GvspFrame& frame)
{
    countPackets();
    if (takesFrames())
        account(receivedFrame(frame));
}

void GvspStream::countPackets()
{
    const GvspReceiver* pReceiver = m_pStarted.load(std::memory_order_acquire);
    if (pReceiver == nullptr)
        return;
    m_packets.addTo(tallyOf(*pReceiver), *m_path.sink().pCounters);
}
