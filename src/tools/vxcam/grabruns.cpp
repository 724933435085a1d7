// SPDX-License-Identifier: LGPL-2.1-or-later
// CGrabRuns: run, and after a loss wait, reopen and run what is left, until the grab is done.
#include "grabruns.h"

#include "console.h"
#include "devicereturn.h"
#include "steadyclock.h"

#include <algorithm>
#include <cstdint>

CGrabRuns::CGrabRuns(CCameraModule& module, const CLibraryExtras& extras, CHostCamera& camera,
                     const CAcquisitionRun::Plan& whole, bool bReconnect, Streamer* pStreamer)
    : m_module(module)
    , m_extras(extras)
    , m_camera(camera)
    , m_whole(whole)
    , m_bReconnect(bReconnect)
    , m_pStreamer(pStreamer)
{
}

CAcquisitionRun::Result CGrabRuns::run()
{
    const QString modeText = CRunReport::modeText(m_whole.nMode, m_whole.nFrameLimit);
    m_nStartNs = SteadyNs();
    CAcquisitionRun::Plan plan = m_whole;
    QString heading = QStringLiteral("grabbing from %1 (%2)").arg(m_camera.deviceName(), modeText);
    CAcquisitionRun::Result total;
    for (;;) {
        const qint64 nRunStartNs = SteadyNs();
        const CAcquisitionRun::Result result = m_pStreamer->stream(plan, heading, total.stats, m_nStartNs);
        addCounters();
        total.append(result);
        noteOutage(result, nRunStartNs);
        if (result.nEnd != CAcquisitionRun::End_DeviceLost || !m_bReconnect)
            break;
        // The frame count may be full already: then the grab is done. Otherwise it ends
        // without its camera unless the camera comes back in the time left.
        if (!remainingPlan(total, &plan)) {
            total.nEnd = isCountDone(total) ? CAcquisitionRun::End_Complete : CAcquisitionRun::End_NotBack;
            break;
        }
        if (!awaitReturn(&total))
            break;
        if (!m_pStreamer->onReopened(&total.strError)) {
            total.nEnd = CAcquisitionRun::End_StartFailed;
            break;
        }
        if (!remainingPlan(total, &plan)) {
            total.nEnd = CAcquisitionRun::End_Complete;
            break;
        }
        heading = QStringLiteral("restarting %1 (%2)").arg(m_camera.deviceName(), modeText);
    }
    if (m_nOutageStartNs != 0)
        m_outages.nWithoutFramesNs += SteadyNs() - m_nOutageStartNs;
    total.nElapsedNs = SteadyNs() - m_nStartNs;
    return total;
}

bool CGrabRuns::counters(CStreamCounters::Counters* pCounters) const
{
    *pCounters = m_counters;
    return m_bCounters;
}

// What is left of the frame count and the time after the runs so far; false when nothing is.
bool CGrabRuns::remainingPlan(const CAcquisitionRun::Result& total, CAcquisitionRun::Plan* pPlan) const
{
    if (m_whole.nFrames > 0) {
        pPlan->nFrames = m_whole.nFrames - total.stats.frames();
        if (pPlan->nFrames <= 0)
            return false;
    }
    if (m_whole.nDurationMs > 0) {
        pPlan->nDurationMs = m_whole.nDurationMs - (SteadyNs() - m_nStartNs) / NsPerMs;
        if (pPlan->nDurationMs <= 0)
            return false;
    }
    return true;
}

bool CGrabRuns::isCountDone(const CAcquisitionRun::Result& total) const
{
    return m_whole.nFrames > 0 && total.stats.frames() >= m_whole.nFrames;
}

bool CGrabRuns::packetCounters(CPacketCounters::Counters* pCounters) const
{
    *pCounters = m_packets;
    return m_bPacketCounters;
}

// The library's counters go with the open device, so they are read before each close; the
// counts of every open add up, anything else is the latest open's.
void CGrabRuns::addCounters()
{
    CPacketCounters::Counters packets{};
    if (m_extras.packetCounters(m_camera.deviceName(), &packets)) {
        m_packets = m_bPacketCounters ? CPacketCounters::added(m_packets, packets) : packets;
        m_bPacketCounters = true;
    }
    CStreamCounters::Counters counters{};
    if (!m_extras.streamCounters(m_camera.deviceName(), &counters))
        return;
    if (m_bCounters) {
        counters.nCompleted += m_counters.nCompleted;
        counters.nIncomplete += m_counters.nIncomplete;
        counters.nLost += m_counters.nLost;
        counters.nForeignPackets = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{counters.nForeignPackets} + m_counters.nForeignPackets, UINT32_MAX));
    }
    m_counters = counters;
    m_bCounters = true;
}

// An outage runs from the last frame before the loss to the first frame after the return.
void CGrabRuns::noteOutage(const CAcquisitionRun::Result& result, qint64 nRunStartNs)
{
    if (m_nOutageStartNs != 0 && result.stats.frames() > 0) {
        m_outages.nWithoutFramesNs += result.stats.firstArrivalNs() - m_nOutageStartNs;
        m_nOutageStartNs = 0;
    }
    if (result.nEnd != CAcquisitionRun::End_DeviceLost || !m_bReconnect)
        return;
    ++m_outages.nCount;
    if (m_nOutageStartNs == 0)
        m_nOutageStartNs = result.stats.frames() > 0 ? result.stats.lastArrivalNs() : nRunStartNs;
}

// False when the wait ended the grab instead (Ctrl-C, or the time was up), with the end set.
bool CGrabRuns::awaitReturn(CAcquisitionRun::Result* pTotal)
{
    const QString deviceName = m_camera.deviceName();
    m_camera.close();
    CConsole::warning(CDeviceReturn::waitingText(deviceName));
    const qint64 nLossNs = SteadyNs();
    const qint64 nDeadlineNs = m_whole.nDurationMs > 0 ? m_nStartNs + m_whole.nDurationMs * NsPerMs : 0;
    switch (CDeviceReturn(m_module, m_camera).wait(nDeadlineNs)) {
    case CDeviceReturn::Outcome_Reopened:
        CConsole::line(CDeviceReturn::backText(deviceName, SteadyNs() - nLossNs));
        return true;
    case CDeviceReturn::Outcome_Interrupted:
        pTotal->nEnd = CAcquisitionRun::End_Interrupted;
        return false;
    case CDeviceReturn::Outcome_TimeUp:
        pTotal->nEnd = CAcquisitionRun::End_NotBack;
        return false;
    }
    return false;
}
