// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameObserver: the frame path on the tool's side, kept to a count and at most two copies.
#include "frameobserver.h"

#include "icameraobject.h"
#include "steadyclock.h"

#include <QtCore/QMutexLocker>

#include <utility>

void CFrameObserver::OnCameraFrame(ICameraObject* pCamera)
{
    const qint64 nNowNs = SteadyNs();
    const uint32_t nNumber = pCamera->m_nFrameNumber.load(std::memory_order_relaxed);
    QMutexLocker locker(&m_mutex);
    m_stats.addFrame(nNumber, nNowNs);
    const int32_t nBitsPerPixel = pCamera->m_nBitsPerPixel.load(std::memory_order_relaxed);
    m_stats.noteDepth(nBitsPerPixel);
    m_stats.noteBytes(static_cast<qint64>(pCamera->m_nWidth.load(std::memory_order_relaxed))
                      * pCamera->m_nHeight.load(std::memory_order_relaxed) * nBitsPerPixel / 8);
    if (m_nSnapNs != 0) {
        m_stats.addSnapLatency(nNowNs - m_nSnapNs);
        m_nSnapNs = 0;
    }
    if (m_bKeepLast)
        m_imgLast.copyFrom(*pCamera);
    if (m_nEvery > 0 && m_stats.frames() % m_nEvery == 0) {
        m_imgEvery.copyFrom(*pCamera);
        m_bEveryReady = !m_imgEvery.isEmpty();
    }
    m_condFrame.wakeAll();
}

void CFrameObserver::setCopies(bool bKeepLast, qint64 nEvery)
{
    QMutexLocker locker(&m_mutex);
    m_bKeepLast = bKeepLast;
    m_nEvery = nEvery;
}

void CFrameObserver::reset()
{
    // The settings of setCopies stay as they are; only results of the earlier run go.
    QMutexLocker locker(&m_mutex);
    m_stats = CFrameStats();
    m_nSnapNs = 0;
    m_imgLast = CFrameImage();
    m_imgEvery = CFrameImage();
    m_bEveryReady = false;
}

void CFrameObserver::noteSnap(qint64 nSnapNs)
{
    QMutexLocker locker(&m_mutex);
    m_nSnapNs = nSnapNs;
}

CFrameStats CFrameObserver::stats() const
{
    QMutexLocker locker(&m_mutex);
    return m_stats;
}

void CFrameObserver::waitForFrame(qint64 nSeenFrames, int nTimeoutMs) const
{
    QMutexLocker locker(&m_mutex);
    // Count and wait share the mutex, so a frame cannot slip in between them unnoticed.
    if (m_stats.frames() <= nSeenFrames)
        m_condFrame.wait(&m_mutex, static_cast<unsigned long>(nTimeoutMs));
}

bool CFrameObserver::takeLast(CFrameImage* pImage)
{
    QMutexLocker locker(&m_mutex);
    if (m_imgLast.isEmpty())
        return false;
    *pImage = m_imgLast;
    return true;
}

bool CFrameObserver::takeEvery(CFrameImage* pImage)
{
    QMutexLocker locker(&m_mutex);
    if (!m_bEveryReady)
        return false;
    // Swapping hands the pixels over without copying them under the lock. The caller's old image
    // lands in m_imgEvery, which is why m_bEveryReady, not isEmpty, tells whether there is
    // something new.
    std::swap(*pImage, m_imgEvery);
    m_bEveryReady = false;
    return true;
}
