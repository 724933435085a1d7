// SPDX-License-Identifier: LGPL-2.1-or-later
// CAcquisitionRun: the loop of one run.
#include "acquisitionrun.h"

#include "devicelosswatch.h"
#include "interruptflag.h"
#include "steadyclock.h"

#include <algorithm>

// Drives one run as a loop of rounds. Each round takes one copy of the observer's statistics and
// one time, and hands them to the end test, the snap logic and the listener in that order, then
// waits for a frame or the tick. The counts gather in m_result, which is completed after the stop.
// They are not reset at a start, so an object serves a single run.
CAcquisitionRun::CAcquisitionRun(CHostCamera& camera, const Plan& plan, Listener* pListener)
    : m_camera(camera)
    , m_plan(plan)
    , m_pListener(pListener)
{
}

CAcquisitionRun::Result CAcquisitionRun::run()
{
    if (!m_camera.start(m_plan.nMode, m_plan.nFrameLimit, &m_result.strError)) {
        m_result.nEnd = End_StartFailed;
        return m_result;
    }
    m_nStartNs = SteadyNs();
    for (;;) {
        const CFrameStats stats = m_camera.observer().stats();
        const qint64 nNowNs = SteadyNs();
        if (isEnded(stats, nNowNs))
            break;
        snapIfDue(stats, nNowNs);
        if (!m_pListener->onTick(stats, nNowNs - m_nStartNs)) {
            m_result.nEnd = End_SaveFailed;
            break;
        }
        m_camera.observer().waitForFrame(stats.frames(), TickMs);
    }
    m_camera.stop();
    // Read again after the stop, so frames that came since the last round's copy count too.
    m_result.stats = m_camera.observer().stats();
    m_result.nElapsedNs = SteadyNs() - m_nStartNs;
    // 10 snaps permitted and 8 frames give 2 unanswered; the floor of 0 covers more frames than
    // snaps.
    if (m_plan.nMode == TriggerMode_Software)
        m_result.nSnapsUnanswered = std::max<qint64>(0, m_result.nSnapsPermitted - m_result.stats.frames());
    return m_result;
}

void CAcquisitionRun::Result::append(const Result& later)
{
    nEnd = later.nEnd;
    strError = later.strError;
    stats.append(later.stats);
    // Sums the time inside the runs; the gap between them is not counted.
    nElapsedNs += later.nElapsedNs;
    nSnapsPermitted += later.nSnapsPermitted;
    nSnapsRefused += later.nSnapsRefused;
    nSnapsUnanswered += later.nSnapsUnanswered;
    nPermittedPastLimit += later.nPermittedPastLimit;
}

bool CAcquisitionRun::isEnded(const CFrameStats& stats, qint64 nNowNs)
{
    const qint64 nElapsedNs = nNowNs - m_nStartNs;
    // Quiet time counts from the start until a frame arrives, so a camera that sends none stalls
    // StallMs after its start.
    const qint64 nQuietNs = nNowNs - std::max(m_nStartNs, stats.lastArrivalNs());
    if (CInterruptFlag::isRaised())
        m_result.nEnd = End_Interrupted;
    else if (CDeviceLossWatch::isLost(m_camera.deviceName()))
        m_result.nEnd = End_DeviceLost;
    else if (m_plan.nFrames > 0 && stats.frames() >= m_plan.nFrames)
        m_result.nEnd = End_Complete;
    else if (m_plan.nDurationMs > 0 && nElapsedNs >= m_plan.nDurationMs * NsPerMs)
        m_result.nEnd = End_Complete;
    else if (m_plan.bEndAtRefusal && m_result.nSnapsRefused > 0)
        m_result.nEnd = End_Complete;
    else if (nQuietNs >= StallMs * NsPerMs)
        m_result.nEnd = End_Stalled;
    else
        return false;
    return true;
}

void CAcquisitionRun::snapIfDue(const CFrameStats& stats, qint64 nNowNs)
{
    if (m_plan.nMode != TriggerMode_Software && m_plan.nMode != TriggerMode_FreeRunLimited)
        return;
    // 0 means no snap yet, so the first goes at once.
    if (m_nLastSnapNs != 0 && nNowNs - m_nLastSnapNs < m_plan.nSnapIntervalMs * NsPerMs)
        return;
    if (m_plan.nMode == TriggerMode_Software && !isPreviousSnapDone(stats, nNowNs))
        return;
    snap(nNowNs);
}

// Every answered snap has brought its one frame; the latest snap is given up on once it has
// waited SnapAnswerMs.
bool CAcquisitionRun::isPreviousSnapDone(const CFrameStats& stats, qint64 nNowNs)
{
    // With 5 permitted, 1 given up and 3 frames, 1 is outstanding. Giving it up brings the sum to
    // 0; its frame, if it still comes, makes it -1, which also counts as done.
    const qint64 nOutstanding = m_result.nSnapsPermitted - m_nSnapsGivenUp - stats.frames();
    if (nOutstanding <= 0)
        return true;
    if (nNowNs - m_nLastSnapNs < SnapAnswerMs * NsPerMs)
        return false;
    m_nSnapsGivenUp += nOutstanding;
    return true;
}

void CAcquisitionRun::snap(qint64 nNowNs)
{
    // Set before the attempt, so a refused snap waits out the interval too.
    m_nLastSnapNs = nNowNs;
    // Read before the snap, whose own frame could raise the number and make a rightly permitted
    // snap look past the limit.
    const uint32_t nNumberBefore = m_camera.object()->m_nFrameNumber.load(std::memory_order_relaxed);
    const bool bSoftware = m_plan.nMode == TriggerMode_Software;
    // Noted before the trigger, as the frame may arrive before snap() returns; a refusal sets the
    // note back to 0.
    if (bSoftware)
        m_camera.observer().noteSnap(SteadyNs());
    if (m_camera.snap()) {
        ++m_result.nSnapsPermitted;
        if (m_plan.nMode == TriggerMode_FreeRunLimited && nNumberBefore >= m_plan.nFrameLimit)
            ++m_result.nPermittedPastLimit;
        return;
    }
    if (bSoftware)
        m_camera.observer().noteSnap(0);
    if (m_result.nSnapsRefused++ == 0)
        m_pListener->onFirstRefusal(m_camera.object()->m_nFrameNumber.load(std::memory_order_relaxed));
}
