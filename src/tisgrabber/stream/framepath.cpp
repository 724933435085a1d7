// SPDX-License-Identifier: LGPL-2.1-or-later
// FramePath: what becomes of each frame a stream receives: counted, numbered, described, delivered.
#include "framepath.h"

#include "callbackscope.h"
#include "colourformat.h"
#include "deliverygate.h"
#include "descriptionslot.h"
#include "logging.h"
#include "streamcounters.h"

FramePath::FramePath(const StreamSink& sink)
    : m_sink(sink)
{
}

void FramePath::beginRun()
{
    m_numbering = FrameNumbering();
    m_bDescribed = false;
    m_bWarnedShort = false;
    m_bWarnedGeometry = false;
    m_bThrowReported = false;
}

void FramePath::beginAt(uint64_t nFirstId)
{
    m_numbering.beginAt(nFirstId);
}

void FramePath::countBroken(const std::vector<uint64_t>& frameIds)
{
    for (const uint64_t nFrameId : frameIds) {
        if (!countStep(m_numbering.next(nFrameId)))
            continue;
        m_sink.pCounters->nIncomplete.fetch_add(1, std::memory_order_relaxed);
        countBreak(FrameBreak::MissingPackets, *m_sink.pCounters);
    }
}

void FramePath::account(const ReceivedFrame& frame)
{
    const FrameNumbering::Step step = m_numbering.next(frame.nFrameId);
    if (!countStep(step))
        return;
    StreamCounters& counters = *m_sink.pCounters;
    const FrameBreak why = brokenBy(frame, step);
    if (why != FrameBreak::None) {
        counters.nIncomplete.fetch_add(1, std::memory_order_relaxed);
        countBreak(why, counters);
        return;
    }
    counters.nCompleted.fetch_add(1, std::memory_order_relaxed);
    describeOnce(frame);
    FrameCallback callback;
    if (m_sink.pGate->enter(callback)) {
        deliver(callback, frame.pData, static_cast<uint32_t>(step.nNumber));
        m_sink.pGate->leave();
    }
}

// The frames a step passed over or found again; true when its buffer stands for a frame of its own.
bool FramePath::countStep(const FrameNumbering::Step& step)
{
    StreamCounters& counters = *m_sink.pCounters;
    counters.nLost.fetch_add(step.nLost, std::memory_order_relaxed);
    counters.nLost.fetch_sub(step.nFound, std::memory_order_relaxed);
    counters.nStrayBlocks.fetch_add(step.nStrays, std::memory_order_relaxed);
    return step.bCounted;
}

// A frame without a number or data lacks its leader or its packets.
FrameBreak FramePath::brokenBy(const ReceivedFrame& frame, const FrameNumbering::Step& step)
{
    if (!frame.bWhole)
        return frame.packetBreak == FrameBreak::None ? FrameBreak::MissingPackets : frame.packetBreak;
    if (step.nNumber == 0 || frame.pData == nullptr)
        return FrameBreak::MissingPackets;
    return holdsItsImage(frame) && fitsTheRun(frame) ? FrameBreak::None : FrameBreak::UnlikeLeader;
}

// The leader's geometry is the device's word: a host copies width x height of the pixel
// format from the data, so the data must hold that much.
bool FramePath::holdsItsImage(const ReceivedFrame& frame)
{
    if (!frame.bCarriesImage) {
        if (!m_bWarnedShort)
            qCWarning(lcGrabber, "frames carry no image (payload type %d): counted incomplete", static_cast<int>(frame.nPayloadType));
        m_bWarnedShort = true;
        return false;
    }
    const uint64_t nClaimed = imageBytes(frame.nWidth, frame.nHeight, frame.nPixelFormat);
    if (nClaimed != 0 && nClaimed <= frame.nReceived)
        return true;
    if (!m_bWarnedShort)
        qCWarning(lcGrabber, "a frame claims %d x %d of pixel format 0x%08x, %llu bytes, but holds %zu bytes: counted incomplete",
                  frame.nWidth, frame.nHeight, static_cast<unsigned>(frame.nPixelFormat), static_cast<unsigned long long>(nClaimed),
                  frame.nReceived);
    m_bWarnedShort = true;
    return false;
}

// After the run's first delivered frame, a frame of another geometry than its: a camera whose
// region another application or its own logic changed.
bool FramePath::fitsTheRun(const ReceivedFrame& frame)
{
    const Geometry geometry {frame.nWidth, frame.nHeight, frame.nPixelFormat};
    if (!m_bDescribed || geometry == m_described)
        return true;
    if (!m_bWarnedGeometry)
        qCWarning(lcGrabber, "a frame of %d x %d of pixel format 0x%08x in a run of %d x %d of pixel format 0x%08x: counted incomplete",
                  geometry.nWidth, geometry.nHeight, static_cast<unsigned>(geometry.nPixelFormat), m_described.nWidth,
                  m_described.nHeight, static_cast<unsigned>(m_described.nPixelFormat));
    m_bWarnedGeometry = true;
    return false;
}

// The run's first delivered frame tells the host what the frames are.
void FramePath::describeOnce(const ReceivedFrame& frame)
{
    if (m_bDescribed)
        return;
    m_bDescribed = true;
    m_described = {frame.nWidth, frame.nHeight, frame.nPixelFormat};
    m_sink.pDescription->set(describe(frame.nWidth, frame.nHeight, frame.nPixelFormat));
}

// A host callback that throws loses its frame, not the stream: the gate is still left and the
// buffer goes back. One warning per run.
void FramePath::deliver(const FrameCallback& callback, uint8_t* pData, uint32_t nNumber)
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
