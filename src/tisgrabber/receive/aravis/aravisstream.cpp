// SPDX-License-Identifier: LGPL-2.1-or-later
// AravisStream: a device's stream received by Aravis, on its packet socket or its UDP socket.
#include "aravisstream.h"

#include "callbackscope.h"
#include "deviceaddress.h"
#include "extendedids.h"
#include "firstpacketid.h"
#include "logging.h"
#include "socketbuffer.h"
#include "sourceport.h"
#include "streamcounters.h"
#include "streamsource.h"
#include "tisgrabberpackets.h"

#include <netinet/in.h>

#include <algorithm>
#include <string>

namespace {

// Enough buffers for Aravis to finish one frame while the host holds another and more
// are on the wire, but no more than about 64 MB of them for large frames.
constexpr guint kMaxBufferBytes = 64u * 1024u * 1024u;
constexpr guint kMinBuffers = 4;
constexpr guint kMaxBuffers = 16;

guint bufferCount(guint nPayload)
{
    return std::clamp(kMaxBufferBytes / std::max(nPayload, 1u), kMinBuffers, kMaxBuffers);
}

// Aravis writes a buffer's frame id only from the frame's leader, so a buffer whose leader
// never arrived would come back with the id of its previous frame, or 0 when new: it goes
// out marked unknown instead.
void recycle(ArvStream* pStream, ArvBuffer* pBuffer)
{
    arv_buffer_set_frame_id(pBuffer, FrameNumbering::kUnknownId);
    arv_stream_push_buffer(pStream, pBuffer);
}

bool carriesImage(ArvBuffer* pBuffer)
{
    const ArvBufferPayloadType type = arv_buffer_get_payload_type(pBuffer);
    return type == ARV_BUFFER_PAYLOAD_TYPE_IMAGE || type == ARV_BUFFER_PAYLOAD_TYPE_EXTENDED_CHUNK_DATA;
}

// Aravis answers the image geometry of a part only for a complete buffer whose part is an image,
// and logs a GLib critical for any other (Aravis 0.8.26 checks the status too): a broken buffer
// tells no geometry.
bool hasImagePart(ArvBuffer* pBuffer)
{
    return arv_buffer_get_status(pBuffer) == ARV_BUFFER_STATUS_SUCCESS && arv_buffer_get_n_parts(pBuffer) > 0
        && arv_buffer_get_part_data_type(pBuffer, 0) == ARV_BUFFER_PART_DATA_TYPE_2D_IMAGE;
}

// Aravis gives a frame up as timed out when its packets stop coming.
FrameBreak breakOf(ArvBufferStatus status)
{
    switch (status) {
    case ARV_BUFFER_STATUS_SUCCESS: return FrameBreak::None;
    case ARV_BUFFER_STATUS_WRONG_PACKET_ID:
    case ARV_BUFFER_STATUS_SIZE_MISMATCH: return FrameBreak::SpoiltPackets;
    default: return FrameBreak::MissingPackets;
    }
}

// What Aravis's buffer tells of its frame.
ReceivedFrame receivedFrame(ArvBuffer* pBuffer)
{
    ReceivedFrame frame;
    frame.nFrameId = arv_buffer_get_frame_id(pBuffer);
    frame.bWhole = arv_buffer_get_status(pBuffer) == ARV_BUFFER_STATUS_SUCCESS;
    frame.packetBreak = breakOf(arv_buffer_get_status(pBuffer));
    frame.bCarriesImage = carriesImage(pBuffer) && hasImagePart(pBuffer);
    frame.nPayloadType = static_cast<int32_t>(arv_buffer_get_payload_type(pBuffer));
    frame.pData = static_cast<uint8_t*>(const_cast<void*>(arv_buffer_get_data(pBuffer, &frame.nReceived)));
    if (frame.bCarriesImage) {
        frame.nWidth = arv_buffer_get_image_width(pBuffer);
        frame.nHeight = arv_buffer_get_image_height(pBuffer);
        frame.nPixelFormat = arv_buffer_get_image_pixel_format(pBuffer);
    }
    return frame;
}

bool hasData(ArvBuffer* pBuffer)
{
    size_t nReceived = 0;
    arv_buffer_get_data(pBuffer, &nReceived);
    return nReceived > 0 || arv_buffer_get_status(pBuffer) == ARV_BUFFER_STATUS_SUCCESS;
}

// The totals Aravis keeps of one of its streams; on its own thread, or any once it is stopped.
PacketTally tallyOf(ArvStream* pStream)
{
    PacketTally tally;
    tally.nCounted = TIS_PACKETS_RECEIVED | TIS_PACKETS_MISSING | TIS_PACKETS_RESEND_REQUESTS | TIS_PACKETS_RESENT
        | TIS_PACKETS_LATE | TIS_PACKETS_ERROR | TIS_PACKETS_FOREIGN;
    tally.nReceived = arv_stream_get_info_uint64_by_name(pStream, "n_received_packets");
    tally.nMissing = arv_stream_get_info_uint64_by_name(pStream, "n_missing_packets");
    tally.nResendRequests = arv_stream_get_info_uint64_by_name(pStream, "n_resend_requests");
    tally.nResent = arv_stream_get_info_uint64_by_name(pStream, "n_resent_packets");
    // Aravis counts a packet that came twice apart from those it could not place.
    tally.nLate = arv_stream_get_info_uint64_by_name(pStream, "n_ignored_packets")
        + arv_stream_get_info_uint64_by_name(pStream, "n_duplicated_packets");
    tally.nError = arv_stream_get_info_uint64_by_name(pStream, "n_error_packets");
    return tally;
}

}

AravisStream::AravisStream(ArvCamera* pCamera, const StreamSink& sink, bool bPacketSocket, uint32_t nPayload)
    : LiveStream(sink, nPayload)
    , m_pCamera(static_cast<ArvCamera*>(g_object_ref(pCamera)))
    , m_bPacketSocket(bPacketSocket)
    , m_filter(bPacketSocket)
{
}

std::unique_ptr<AravisStream> AravisStream::create(ArvCamera* pCamera, const StreamSettings& settings, const StreamSink& sink)
{
    GError* error = nullptr;
    const guint nPayload = arv_camera_get_payload(pCamera, &error);
    if (failed(error, "reading the payload size") || nPayload == 0)
        return nullptr;

    std::unique_ptr<AravisStream> pLive(new AravisStream(pCamera, sink, settings.bPacketSocket, nPayload));
    ArvStream* pStream = arv_camera_create_stream(pCamera, &AravisStream::onStreamEvent, pLive.get(), &error);
    if (failed(error, "creating the stream") || pStream == nullptr)
        return nullptr;
    // Looked up once, before anything can copy it.
    const int fdStream = findStreamSocket(ARV_GV_STREAM(pStream));
    settings.applyToStream(pStream, fdStream, sink.pCounters.get());
    const guint nBuffers = bufferCount(nPayload);
    for (guint i = 0; i < nBuffers; ++i)
        recycle(pStream, arv_buffer_new(nPayload, nullptr));
    StreamSource::Stream source;
    source.fdStream = fdStream;
    source.camera = deviceAddress(pCamera).value_or(sockaddr_in {});
    source.bPacketSocket = settings.bPacketSocket;
    source.bExtendedIds = extendedIds(arv_camera_get_device(pCamera));
    source.pHeard = &pLive->m_heard;
    pLive->m_pSource = StreamSource::start(pStream, source, sink.pCounters.get());
    pLive->m_fdStream = fdStream;
    pLive->m_pStream.store(pStream, std::memory_order_release);
    qCDebug(lcGrabber, "stream of %u buffers of %u bytes", nBuffers, nPayload);
    return pLive;
}

AravisStream::~AravisStream()
{
    // Its thread uses the stream's socket, which goes with the stream.
    m_pSource.reset();
    if (ArvStream* pStream = m_pStream.load(std::memory_order_acquire)) {
        // Aravis's own teardown stops the thread and complains when it finds none.
        if (!m_bReceiving.load(std::memory_order_relaxed))
            arv_stream_start_thread(pStream);
        g_object_unref(pStream);
    }
    g_object_unref(m_pCamera);
}

int AravisStream::unreadSocket() const
{
    return m_bPacketSocket && stream() != nullptr ? m_fdStream : -1;
}

uint64_t AravisStream::discardedPackets() const
{
    ArvStream* pStream = stream();
    return pStream != nullptr ? arv_stream_get_info_uint64_by_name(pStream, "n_ignored_packets") : 0;
}

void AravisStream::stopReceiving()
{
    ArvStream* pStream = m_pStream.load(std::memory_order_acquire);
    if (pStream == nullptr || !m_bReceiving.load(std::memory_order_relaxed))
        return;
    // First: it may hold Aravis's thread, and lets it go as it stops.
    if (m_pSource != nullptr)
        m_pSource->stop();
    arv_stream_stop_thread(pStream, FALSE);
    // Before any restart, whose thread then leaves every buffer to the teardown.
    m_bReceiving.store(false, std::memory_order_relaxed);
    m_packets.addTo(tallyOf(pStream), *m_path.sink().pCounters);
}

// Aravis's thread is C: nothing thrown may unwind into it.
void AravisStream::onStreamEvent(void* pUserData, ArvStreamCallbackType type, ArvBuffer* /*pBuffer*/)
{
    auto* pSelf = static_cast<AravisStream*>(pUserData);
    if (type != ARV_STREAM_CALLBACK_TYPE_BUFFER_DONE || !pSelf->m_bReceiving.load(std::memory_order_relaxed))
        return;
    try {
        pSelf->onBufferDone();
    } catch (...) {
        qCWarning(lcGrabber, "stream: a frame was dropped on an exception");
    }
}

// Every buffer waiting is taken, not one per call: buffers that finish before creation has
// published the stream (packets of other streams on a new packet socket) find no stream to be
// taken from, and would otherwise stay queued ahead of the camera's, so that the run's last
// frames never came out.
void AravisStream::onBufferDone()
{
    ArvStream* pStream = m_pStream.load(std::memory_order_acquire);
    if (pStream == nullptr)
        return;
    while (ArvBuffer* pBuffer = arv_stream_try_pop_buffer(pStream)) {
        // Not through the source, which the release may be taking down meanwhile.
        if (hasData(pBuffer))
            m_heard.note(SourcePort::Change::Clock::now());
        if (takesFrames() && m_filter.standsForAFrame(pBuffer))
            account(pBuffer);
        recycle(pStream, pBuffer);
    }
    m_packets.addTo(tallyOf(pStream), *m_path.sink().pCounters);
}

void AravisStream::onResume()
{
    if (m_pSource != nullptr)
        m_pSource->beginRun(SourcePort::fromRegister(m_pCamera), CallbackScope::insideFrame(m_path.sink().hGrabber));
}

// A resumed stream's socket carries the camera's packets only: its runs need no held start.
void AravisStream::newRun()
{
    m_filter = CameraFrameFilter(false);
}

void AravisStream::account(ArvBuffer* pBuffer)
{
    if (m_filter.holdsStart())
        accountHeldStart();
    LiveStream::account(receivedFrame(pBuffer));
}

// Before the run's first complete frame on the packet socket: the camera's frames that came
// broken count now, ahead of it, so its number and the counts start where the camera's run did.
void AravisStream::accountHeldStart()
{
    // Until the source has settled it still takes other senders' datagrams off that socket.
    const bool bSettled = m_pSource != nullptr && m_pSource->hasSettled();
    const std::optional<uint64_t> firstId = bSettled && stream() != nullptr ? firstPacketId(m_fdStream) : std::nullopt;
    const CameraFrameFilter::HeldStart start = m_filter.takeHeldStart(firstId);
    qCDebug(lcGrabber, "stream: %zu broken frames before the first complete one counted, from frame id %llu (first packet's %s)",
            start.frameIds.size(), static_cast<unsigned long long>(start.nFirstId),
            firstId ? std::to_string(*firstId).c_str() : "unknown");
    m_path.beginAt(start.nFirstId);
    m_path.countBroken(start.frameIds);
}
