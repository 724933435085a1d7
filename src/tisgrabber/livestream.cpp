// LiveStream: one run of a device's stream, from creation to release, and its frame path.
#include "livestream.h"

#include "callbackscope.h"
#include "deliverygate.h"
#include "descriptionslot.h"
#include "firstpacketid.h"
#include "logging.h"
#include "socketbuffer.h"
#include "streamcounters.h"
#include "streamsource.h"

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

sockaddr_in cameraAddress(ArvCamera* pCamera)
{
    sockaddr_in address {};
    GSocketAddress* pAddress = arv_gv_device_get_device_address(ARV_GV_DEVICE(arv_camera_get_device(pCamera)));
    if (pAddress == nullptr || !g_socket_address_to_native(pAddress, &address, sizeof address, nullptr))
        address.sin_family = AF_UNSPEC;
    return address;
}

bool carriesImage(ArvBuffer* pBuffer)
{
    const ArvBufferPayloadType type = arv_buffer_get_payload_type(pBuffer);
    return type == ARV_BUFFER_PAYLOAD_TYPE_IMAGE || type == ARV_BUFFER_PAYLOAD_TYPE_EXTENDED_CHUNK_DATA;
}

}

LiveStream::LiveStream(ArvCamera* pCamera, const StreamSink& sink, bool bPacketSocket)
    : m_pCamera(static_cast<ArvCamera*>(g_object_ref(pCamera)))
    , m_sink(sink)
    , m_filter(bPacketSocket)
{
}

std::unique_ptr<LiveStream> LiveStream::create(ArvCamera* pCamera, const StreamSettings& settings, const StreamSink& sink)
{
    GError* error = nullptr;
    const guint nPayload = arv_camera_get_payload(pCamera, &error);
    if (failed(error, "reading the payload size") || nPayload == 0)
        return nullptr;

    std::unique_ptr<LiveStream> pLive(new LiveStream(pCamera, sink, settings.bPacketSocket));
    ArvStream* pStream = arv_camera_create_stream(pCamera, &LiveStream::onStreamEvent, pLive.get(), &error);
    if (failed(error, "creating the stream") || pStream == nullptr)
        return nullptr;
    settings.applyToStream(pStream, sink.pCounters);
    const guint nBuffers = bufferCount(nPayload);
    for (guint i = 0; i < nBuffers; ++i)
        recycle(pStream, arv_buffer_new(nPayload, nullptr));
    pLive->m_pSource = StreamSource::start(pStream, findStreamSocket(ARV_GV_STREAM(pStream)), cameraAddress(pCamera),
                                           settings.bPacketSocket, sink.pCounters);
    pLive->m_pStream.store(pStream, std::memory_order_release);
    qCDebug(lcGrabber, "stream of %u buffers of %u bytes", nBuffers, nPayload);
    return pLive;
}

LiveStream::~LiveStream()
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

uint64_t LiveStream::discardedPackets() const
{
    ArvStream* pStream = stream();
    return pStream != nullptr ? arv_stream_get_info_uint64_by_name(pStream, "n_ignored_packets") : 0;
}

void LiveStream::stopReceiving()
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
}

// Aravis's thread is C: nothing thrown may unwind into it.
void LiveStream::onStreamEvent(void* pUserData, ArvStreamCallbackType type, ArvBuffer* /*pBuffer*/)
{
    auto* pSelf = static_cast<LiveStream*>(pUserData);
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
void LiveStream::onBufferDone()
{
    ArvStream* pStream = m_pStream.load(std::memory_order_acquire);
    if (pStream == nullptr)
        return;
    while (ArvBuffer* pBuffer = arv_stream_try_pop_buffer(pStream)) {
        if (m_filter.standsForAFrame(pBuffer))
            account(pBuffer, arv_buffer_get_status(pBuffer));
        recycle(pStream, pBuffer);
    }
}

// Each frame the camera sent counts once: completed, incomplete, or lost. Only a complete
// frame with a number and all the bytes its leader claims reaches the host.
void LiveStream::account(ArvBuffer* pBuffer, ArvBufferStatus status)
{
    if (m_filter.holdsStart())
        accountHeldStart();
    const FrameNumbering::Step step = m_numbering.next(arv_buffer_get_frame_id(pBuffer));
    if (!countStep(step))
        return;
    StreamCounters& counters = *m_sink.pCounters;
    size_t nReceived = 0;
    auto* pData = static_cast<uint8_t*>(const_cast<void*>(arv_buffer_get_data(pBuffer, &nReceived)));
    if (status != ARV_BUFFER_STATUS_SUCCESS || step.nNumber == 0 || pData == nullptr || !holdsItsImage(pBuffer, nReceived)) {
        counters.nIncomplete.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    counters.nCompleted.fetch_add(1, std::memory_order_relaxed);
    describeOnce(pBuffer);
    FrameCallback callback;
    if (m_sink.pGate->enter(callback)) {
        deliver(callback, pData, static_cast<uint32_t>(step.nNumber));
        m_sink.pGate->leave();
    }
}

// Before the run's first complete frame on the packet socket: the camera's frames that came
// broken count now, ahead of it, so its number and the counts start where the camera's run did.
void LiveStream::accountHeldStart()
{
    const std::optional<uint64_t> firstId = firstPacketId(findStreamSocket(ARV_GV_STREAM(stream())));
    const CameraFrameFilter::HeldStart start = m_filter.takeHeldStart(firstId);
    qCDebug(lcGrabber, "stream: %zu broken frames before the first complete one counted, from frame id %llu (first packet's %s)",
            start.frameIds.size(), static_cast<unsigned long long>(start.nFirstId),
            firstId ? std::to_string(*firstId).c_str() : "unknown");
    m_numbering.beginAt(start.nFirstId);
    for (const uint64_t nFrameId : start.frameIds) {
        if (countStep(m_numbering.next(nFrameId)))
            m_sink.pCounters->nIncomplete.fetch_add(1, std::memory_order_relaxed);
    }
}

// The frames a step passed over or found again; true when its buffer stands for a frame of its own.
bool LiveStream::countStep(const FrameNumbering::Step& step)
{
    StreamCounters& counters = *m_sink.pCounters;
    counters.nLost.fetch_add(step.nLost, std::memory_order_relaxed);
    counters.nLost.fetch_sub(step.nFound, std::memory_order_relaxed);
    return step.bCounted;
}

// The leader's geometry is the device's word: a host copies width x height of the pixel
// format from the data, so the data must hold that much.
bool LiveStream::holdsItsImage(ArvBuffer* pBuffer, size_t nReceived)
{
    if (!carriesImage(pBuffer)) {
        if (!m_bWarnedShort)
            qCWarning(lcGrabber, "frames carry no image (payload type %d): counted incomplete", static_cast<int>(arv_buffer_get_payload_type(pBuffer)));
        m_bWarnedShort = true;
        return false;
    }
    const int32_t nWidth = arv_buffer_get_image_width(pBuffer);
    const int32_t nHeight = arv_buffer_get_image_height(pBuffer);
    const ArvPixelFormat pixelFormat = arv_buffer_get_image_pixel_format(pBuffer);
    const uint64_t nClaimed = imageBytes(nWidth, nHeight, pixelFormat);
    if (nClaimed != 0 && nClaimed <= nReceived)
        return true;
    if (!m_bWarnedShort)
        qCWarning(lcGrabber, "a frame claims %d x %d of pixel format 0x%08x, %llu bytes, but holds %zu bytes: counted incomplete",
                  nWidth, nHeight, static_cast<unsigned>(pixelFormat), static_cast<unsigned long long>(nClaimed), nReceived);
    m_bWarnedShort = true;
    return false;
}

// The run's first delivered frame tells the host what the frames are.
void LiveStream::describeOnce(ArvBuffer* pBuffer)
{
    if (m_bDescribed)
        return;
    m_bDescribed = true;
    m_sink.pDescription->set(describe(arv_buffer_get_image_width(pBuffer), arv_buffer_get_image_height(pBuffer),
                                      arv_buffer_get_image_pixel_format(pBuffer)));
}

// A host callback that throws loses its frame, not the stream: the gate is still left and the
// buffer goes back. One warning per run.
void LiveStream::deliver(const FrameCallback& callback, uint8_t* pData, uint32_t nNumber)
{
    CallbackScope scope(m_sink.hGrabber, CallbackScope::Kind::Frame);
    try {
        callback.pfn(m_sink.hGrabber, pData, nNumber, callback.pUserData);
    } catch (...) {
        if (!m_bThrowReported) {
            m_bThrowReported = true;
            qCWarning(lcGrabber, "stream: the frame callback threw; later frames are still delivered");
        }
    }
}
