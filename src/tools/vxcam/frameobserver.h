// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameObserver: the tool's observer; counts every frame and copies one only when it is to be saved.
#pragma once

#include "frameimage.h"
#include "framestats.h"
#include "icameraobserver.h"

#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

// OnCameraFrame runs on the grabber library's thread for every frame: it takes the lock for
// the count (and, when a copy is due, for the copy) and wakes the host. The host configures
// the copies and resets the count only while the camera is stopped, and reads the count and
// takes the copies while it runs.
class CFrameObserver : public ICameraObserver {
public:
    void OnCameraFrame(ICameraObject* pCamera) override; // grabber library thread

    // Host thread, camera stopped. With bKeepLast each frame replaces the copy of the one
    // before, since any frame may turn out to be the last (Ctrl-C, a lost device); nEvery
    // copies every n-th frame for the host to take (0: none). Without either nothing is copied.
    void setCopies(bool bKeepLast, qint64 nEvery);
    void reset();                                  // a new run: no frames, no copies

    // Host thread, any time.
    // The next frame answers a software trigger fired at nSnapNs (SteadyNs); 0 withdraws it.
    void noteSnap(qint64 nSnapNs);
    CFrameStats stats() const;
    // Returns once more than nSeenFrames frames have come, or after nTimeoutMs.
    void waitForFrame(qint64 nSeenFrames, int nTimeoutMs) const;
    bool takeLast(CFrameImage* pImage);
    bool takeEvery(CFrameImage* pImage); // the latest n-th frame not taken yet

private:
    // Guards every field below; taken by the grabber library's thread once per frame and by
    // the host thread for reads, swaps and settings.
    mutable QMutex m_mutex;
    mutable QWaitCondition m_condFrame; // woken for every frame

    CFrameStats m_stats;
    qint64 m_nSnapNs = 0; // time of the snap the next frame answers; 0 when none
    bool m_bKeepLast = false;
    qint64 m_nEvery = 0;
    CFrameImage m_imgLast;
    CFrameImage m_imgEvery;
    bool m_bEveryReady = false;
};
