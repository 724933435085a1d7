// SPDX-License-Identifier: LGPL-2.1-or-later
// FramePath: what becomes of each frame a stream receives: counted, numbered, described, delivered.
#pragma once

#include "framebreak.h"
#include "framenumber.h"
#include "tisgrabber.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DeliveryGate;
class DescriptionSlot;
struct FrameCallback;
struct StreamCounters;

// Where the frame path hands what it learns; all of it outlives the stream.
struct StreamSink {
    HGRABBER hGrabber = nullptr;
    DeliveryGate* pGate = nullptr;
    // Shared: a stream joined after its open was closed (a close inside a callback while a host
    // thread makes the kept stream anew) still counts its last packets into them.
    std::shared_ptr<StreamCounters> pCounters;
    DescriptionSlot* pDescription = nullptr;
};

// A finished frame as the receiver found it, whichever receiver that was. The geometry is the
// leader's claim, still unchecked.
struct ReceivedFrame {
    uint64_t nFrameId = FrameNumbering::kUnknownId;
    bool bWhole = false;       // every packet arrived, none broken
    FrameBreak packetBreak = FrameBreak::None; // why not, as the receiver tells
    bool bCarriesImage = false; // an image payload, with or without chunks
    int32_t nPayloadType = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    uint32_t nPixelFormat = 0;
    uint8_t* pData = nullptr;
    size_t nReceived = 0;
};

// One per stream, run by the stream's receive thread only. Each frame the camera sent counts
// once: completed, incomplete, or lost; only a whole frame with a number and all the bytes its
// leader claims reaches the host. A stream kept across the host's stop and start begins a new
// run at each start: numbers from 1 again, the first frame describes the images again. A host
// reads the description once for the frames that follow (the module once per start), so a
// later frame of the run whose leader claims another geometry counts incomplete, never reaching
// the host under the run's.
class FramePath {
public:
    // Threads: the thread that makes the stream (under the grabber's operation lock).
    explicit FramePath(const StreamSink& sink);

    // Threads: the stream's receive thread.
    void beginRun();
    // Before the run's first frame: the run starts at this id (see FrameNumbering::beginAt).
    // Threads: the stream's receive thread, as the members below.
    void beginAt(uint64_t nFirstId);
    // Frames of the run that came broken, counted before any later one, in order.
    // Threads: the stream's receive thread.
    void countBroken(const std::vector<uint64_t>& frameIds);
    // Threads: the stream's receive thread.
    void account(const ReceivedFrame& frame);
    // Threads: any.
    const StreamSink& sink() const { return m_sink; }

private:
    bool countStep(const FrameNumbering::Step& step);
    FrameBreak brokenBy(const ReceivedFrame& frame, const FrameNumbering::Step& step);
    bool holdsItsImage(const ReceivedFrame& frame);
    bool fitsTheRun(const ReceivedFrame& frame);
    void describeOnce(const ReceivedFrame& frame);
    void deliver(const FrameCallback& callback, uint8_t* pData, uint32_t nNumber);

    // The geometry a leader claims.
    struct Geometry {
        int32_t nWidth = 0;
        int32_t nHeight = 0;
        uint32_t nPixelFormat = 0;
        bool operator==(const Geometry& other) const
        {
            return nWidth == other.nWidth && nHeight == other.nHeight && nPixelFormat == other.nPixelFormat;
        }
    };

    StreamSink m_sink;
    FrameNumbering m_numbering;
    bool m_bDescribed = false;
    Geometry m_described; // the run's, once m_bDescribed
    // Frames held back for the image they lack, or for another geometry than the run's, are
    // told once a run each, not once a frame.
    bool m_bWarnedShort = false;
    bool m_bWarnedGeometry = false;
    bool m_bThrowReported = false;
};
