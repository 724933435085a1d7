// SPDX-License-Identifier: LGPL-2.1-or-later
// LiveStream: one stream of an open device, from creation to release, whoever receives it.
#include "livestream.h"

LiveStream::LiveStream(const StreamSink& sink, uint32_t nPayload)
    : m_nPayload(nPayload)
    , m_path(sink)
{
}

void LiveStream::pause()
{
    m_bPaused.store(true, std::memory_order_relaxed);
    onPause();
}

void LiveStream::resume()
{
    onResume();
    m_nRun.fetch_add(1, std::memory_order_relaxed);
    m_bPaused.store(false, std::memory_order_release);
}

// A frame the camera broke off at the stop may still finish at the resume and count in the new run.
bool LiveStream::takesFrames()
{
    if (m_bPaused.load(std::memory_order_acquire))
        return false;
    const uint32_t nRun = m_nRun.load(std::memory_order_relaxed);
    if (nRun != m_nRunSeen) {
        m_nRunSeen = nRun;
        newRun();
        m_path.beginRun();
    }
    return true;
}

void LiveStream::account(const ReceivedFrame& frame)
{
    if (frame.bWhole)
        m_bCompletedAFrame.store(true, std::memory_order_relaxed);
    m_path.account(frame);
}
