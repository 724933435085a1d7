// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewWindow: the look at the camera at the screen's pace, Snap, Save, and the settings a person changes.
#include "viewwindow.h"

#include "console.h"
#include "devicelosswatch.h"
#include "displayimage.h"
#include "frameview.h"
#include "framewriter.h"
#include "interruptflag.h"
#include "propertyranges.h"
#include "runreport.h"
#include "settingcheck.h"
#include "settingreadback.h"
#include "steadyclock.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

// Drives the live view from one timer on the GUI thread. Each tick looks for an interrupt and a
// lost device, takes the latest frame from the camera's observer if the frame count has moved, and
// refreshes the status line when it is due. Button and box handlers run on the same thread, act on
// the camera or on the frame held in m_frameShown, and report through setNote(). Losing the device
// is final for the window: m_bLost is never cleared, and snaps and setting changes are then
// ignored.
constexpr double FallbackRefreshHz = 60.0;

// A name that any file system takes, from a device name that may hold anything.
QString fileSafe(const QString& name)
{
    // Works on a copy and keeps its length: "Cam 1:2" becomes "Cam_1_2".
    QString safe = name;
    for (QChar& c : safe) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    return safe;
}

// Zero is not a value to show here but the request for automatic control, so it gets its own
// wording.
QString settingText(const QString& name, int32_t nValue, const QString& unit)
{
    return nValue == 0 ? QStringLiteral("%1 handed to the camera's automatic control").arg(name)
                       : QStringLiteral("%1 set to %2%3").arg(name).arg(nValue).arg(unit);
}

} // namespace

CViewWindow::CViewWindow(CCameraModule& module, CHostCamera& camera, const Setup& setup)
    : CViewPanel(setup.nMode)
    , m_camera(camera)
    , m_extras(setup.strModulePath)
    , m_nMode(setup.nMode)
    , m_nFrameLimit(setup.nFrameLimit)
    , m_strSaveDir(setup.strSaveDir)
    , m_nImageFormat(setup.nImageFormat)
    , m_status(setup.nMode, setup.nFrameLimit)
    , m_reopened(setup.reopened)
    , m_reconnect(module, camera)
{
    setTitle(camera.deviceName(), CRunReport::modeText(setup.nMode, setup.nFrameLimit));
    checkRanges(setup);
    const double dHz = screen() != nullptr && screen()->refreshRate() > 1.0 ? screen()->refreshRate() : FallbackRefreshHz;
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(std::max(1, static_cast<int>(1000.0 / dHz)));
    connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
    m_timer.start();
    refreshStatus(SteadyNs());
}

// The boxes take the camera's own ranges; as `grab` does, the settings the camera was opened
// with are checked against them, since the module says nothing of a value it cannot apply.
void CViewWindow::checkRanges(const Setup& setup)
{
    CPropertyRanges::Ranges ranges;
    QString error;
    const bool bRead = m_extras.propertyRanges(m_camera.deviceName(), &ranges, &error);
    m_ranges = ranges;
    setRanges(ranges);
    showSettings(setup.nExposure, setup.nGain);
    if (setup.nExposure == 0 && setup.nGain == 0)
        return;
    if (!bRead) {
        warn(QStringLiteral("exposure and gain not checked against the camera's ranges: %1").arg(error));
        return;
    }
    for (const QString& text : {SettingCheck::exposure(setup.nExposure, ranges.exposure),
                                SettingCheck::gain(setup.nGain, ranges.gain)}) {
        if (!text.isEmpty())
            warn(text);
    }
}

void CViewWindow::snap()
{
    if (m_nMode != TriggerMode_Software || isAway())
        return;
    m_camera.observer().noteSnap(SteadyNs());
    if (m_camera.snap()) {
        ++m_nSnaps;
        setNote(QString());
        return;
    }
    m_camera.observer().noteSnap(0);
    setNote(tr("snap refused"));
}

void CViewWindow::save()
{
    if (m_frameShown.isEmpty()) {
        setNote(tr("no frame to save yet"));
        return;
    }
    // The frame number is padded to six digits so that names sort in order: frame 42 of "Cam 1"
    // goes to vxcam-view-Cam_1-000042.png. Longer numbers are not cut.
    const QString path = QDir(m_strSaveDir).absoluteFilePath(
        QStringLiteral("vxcam-view-%1-%2.png").arg(fileSafe(m_camera.deviceName())).arg(m_frameShown.nFrameNumber, 6, 10, QLatin1Char('0')));
    QString error;
    if (!CFrameWriter::write(m_frameShown, path, &error)) {
        CConsole::error(error);
        setNote(error);
        return;
    }
    // Set only after a successful write, so a failed save leaves the path of the one before.
    m_strLastSaved = path;
    const QString text = QStringLiteral("saved frame %1 to %2 (%3x%4, %5 bits per pixel)")
                             .arg(m_frameShown.nFrameNumber)
                             .arg(path)
                             .arg(m_frameShown.nWidth)
                             .arg(m_frameShown.nHeight)
                             .arg(m_frameShown.nBitsPerPixel);
    CConsole::line(text);
    setNote(tr("saved %1").arg(QFileInfo(path).fileName()));
}

// A value the camera cannot take is refused with grab's warning and never sent: the module
// would pass the exposure on to be refused, and drop the gain.
bool CViewWindow::onExposure(int32_t nUs)
{
    if (isAway())
        return false;
    const QString refusal = SettingCheck::exposure(nUs, m_ranges.exposure);
    if (!refusal.isEmpty()) {
        warn(refusal);
        return false;
    }
    m_camera.updateExposure(nUs);
    const QString text = settingText(QStringLiteral("exposure"), nUs, QStringLiteral(" us"));
    CConsole::line(text);
    setNote(text);
    m_nLastReadBackNs = SteadyNs(); // the camera takes a moment to apply it
    return true;
}

bool CViewWindow::onGain(int32_t nValue)
{
    if (isAway())
        return false;
    const QString refusal = SettingCheck::gain(nValue, m_ranges.gain);
    if (!refusal.isEmpty()) {
        warn(refusal);
        return false;
    }
    m_camera.updateGain(nValue);
    const QString text = settingText(QStringLiteral("gain"), nValue, QString());
    CConsole::line(text);
    setNote(text);
    m_nLastReadBackNs = SteadyNs();
    return true;
}

CFrameStats CViewWindow::stats() const
{
    CFrameStats stats = m_statsBefore;
    stats.append(runStats());
    return stats;
}

QRect CViewWindow::imageRect() const
{
    const QRect rect = frameView()->imageRect();
    // The view reports its rectangle in its own coordinates; an empty one is passed through
    // unmapped, so callers can still test for it.
    return rect.isEmpty() ? rect : QRect(frameView()->mapTo(this, rect.topLeft()), rect.size());
}

QString CViewWindow::statusText()
{
    refreshStatus(SteadyNs());
    return CViewPanel::statusText();
}

// A wait in progress ends with the window; what it opened stays for the command to close.
void CViewWindow::closeEvent(QCloseEvent* pEvent)
{
    m_timer.stop();
    m_reconnect.cancel();
    pEvent->accept();
}

void CViewWindow::look()
{
    if (CInterruptFlag::isRaised()) {
        close();
        return;
    }
    followPresence();
    takeLatestFrame();
    const qint64 nNowNs = SteadyNs();
    if (nNowNs - m_nLastStatusNs >= StatusEveryNs)
        refreshStatus(nNowNs);
    if (nNowNs - m_nLastReadBackNs >= ReadBackEveryNs)
        readBack(nNowNs);
}

// The device's comings and goings: a loss is noticed while it streams, the wait's end only
// while it is away.
void CViewWindow::followPresence()
{
    if ((m_presence == Presence::Live || m_presence == Presence::Returning) && CDeviceLossWatch::isLost(m_camera.deviceName()))
        markLost();
    CDeviceReturn::Outcome outcome = CDeviceReturn::Outcome_Interrupted;
    if (m_presence == Presence::Away && m_reconnect.isOver(&outcome) && outcome == CDeviceReturn::Outcome_Reopened)
        restart();
}

// As grab --reconnect: stopped, closed, and waited for with the same back-off.
void CViewWindow::markLost()
{
    m_presence = Presence::Away;
    // The library's counters go with the open; the status adds up those of every open.
    CStreamCounters::Counters counters;
    if (m_extras.streamCounters(m_camera.deviceName(), &counters)) {
        m_countersBefore.nCompleted += counters.nCompleted;
        m_countersBefore.nIncomplete += counters.nIncomplete;
        m_countersBefore.nLost += counters.nLost;
    }
    m_camera.close();
    m_nLossNs = SteadyNs();
    showLost(tr("device lost: waiting for it to come back"));
    warn(CDeviceReturn::waitingText(m_camera.deviceName()));
    m_reconnect.start();
}

// The device is open again with the same record; it starts in the same mode and limit, its
// frames counted on from those before. The mark stays until its first frame is on screen.
void CViewWindow::restart()
{
    const QString deviceName = m_camera.deviceName();
    CConsole::line(CDeviceReturn::backText(deviceName, SteadyNs() - m_nLossNs));
    m_statsBefore.append(runStats());
    m_nFramesSeen = 0;
    QString error;
    if ((m_reopened && !m_reopened(&error)) || !m_camera.start(m_nMode, m_nFrameLimit, &error)) {
        m_presence = Presence::Failed;
        CConsole::error(error);
        showLost(tr("device back, not started"));
        setNote(error);
        return;
    }
    m_presence = Presence::Returning;
    showLost(tr("device back: waiting for its frames"));
    CConsole::line(QStringLiteral("restarting %1 (%2)").arg(deviceName, CRunReport::modeText(m_nMode, m_nFrameLimit)));
    setNote(tr("device %1 is back; waiting for its frames").arg(deviceName));
}

void CViewWindow::showFramesAgain()
{
    m_presence = Presence::Live;
    ++m_nReturns;
    showLive();
    setNote(tr("frames again from %1").arg(m_camera.deviceName()));
}

// Under automatic control too: the boxes show what the camera has, not what was typed.
void CViewWindow::readBack(qint64 nNowNs)
{
    m_nLastReadBackNs = nNowNs;
    if (isAway())
        return;
    const SettingReadBack::Values values = SettingReadBack::read(m_extras, m_camera.deviceName());
    showValues(values.nExposureUs, values.nGain);
}

// The copy is shared out of the observer under its lock and made the window's own right
// after, so the delivering thread finds its buffer unshared again at the next frame.
void CViewWindow::takeLatestFrame()
{
    const qint64 nFrames = runStats().frames();
    if (nFrames == m_nFramesSeen)
        return;
    m_nFramesSeen = nFrames;
    checkDepth();
    CFrameImage frame;
    if (!m_camera.observer().takeLast(&frame))
        return;
    frame.baPixels.detach();
    const QImage image = CDisplayImage::fromFrame(frame);
    if (image.isNull())
        return;
    m_frameShown = std::move(frame);
    m_status.setFrameBytes(m_frameShown.byteCount());
    frameView()->setImage(image);
    ++m_nShown;
    if (m_presence == Presence::Returning)
        showFramesAgain();
}

// Once, at the first frame, as `grab` does: the module answers for the format only through
// the frames.
void CViewWindow::checkDepth()
{
    const CFrameStats stats = runStats();
    if (m_bDepthChecked || stats.frames() == 0)
        return;
    m_bDepthChecked = true;
    const QString text = SettingCheck::depth(m_nImageFormat, stats.bitsPerPixel());
    if (!text.isEmpty())
        warn(text);
}

void CViewWindow::refreshStatus(qint64 nNowNs)
{
    m_nLastStatusNs = nNowNs;
    CStreamCounters::Counters counters;
    const bool bCounters = !isAway() && m_extras.streamCounters(m_camera.deviceName(), &counters);
    if (bCounters) {
        counters.nCompleted += m_countersBefore.nCompleted;
        counters.nIncomplete += m_countersBefore.nIncomplete;
        counters.nLost += m_countersBefore.nLost;
    }
    m_status.update(stats(), m_nShown, m_nSnaps, nNowNs);
    m_status.setCounters(bCounters ? &counters : nullptr);
    setStatusText(m_status.text());
}

void CViewWindow::setNote(const QString& note)
{
    m_status.setNote(note);
    // Refreshes at once, so a note does not wait for the next quarter second.
    refreshStatus(SteadyNs());
}

void CViewWindow::warn(const QString& text)
{
    CConsole::warning(text);
    setNote(text);
}
