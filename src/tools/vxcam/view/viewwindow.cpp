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

constexpr double FallbackRefreshHz = 60.0;

// A name that any file system takes, from a device name that may hold anything.
QString fileSafe(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    return safe;
}

QString settingText(const QString& name, int32_t nValue, const QString& unit)
{
    return nValue == 0 ? QStringLiteral("%1 handed to the camera's automatic control").arg(name)
                       : QStringLiteral("%1 set to %2%3").arg(name).arg(nValue).arg(unit);
}

} // namespace

CViewWindow::CViewWindow(CHostCamera& camera, const Setup& setup)
    : CViewPanel(setup.nMode)
    , m_camera(camera)
    , m_extras(setup.strModulePath)
    , m_nMode(setup.nMode)
    , m_strSaveDir(setup.strSaveDir)
    , m_nImageFormat(setup.nImageFormat)
    , m_status(setup.nMode, setup.nFrameLimit)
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
    if (m_nMode != TriggerMode_Software || m_bLost)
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
    const QString path = QDir(m_strSaveDir).absoluteFilePath(
        QStringLiteral("vxcam-view-%1-%2.png").arg(fileSafe(m_camera.deviceName())).arg(m_frameShown.nFrameNumber, 6, 10, QLatin1Char('0')));
    QString error;
    if (!CFrameWriter::write(m_frameShown, path, &error)) {
        CConsole::error(error);
        setNote(error);
        return;
    }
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
    if (m_bLost)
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
    if (m_bLost)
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

QRect CViewWindow::imageRect() const
{
    const QRect rect = frameView()->imageRect();
    return rect.isEmpty() ? rect : QRect(frameView()->mapTo(this, rect.topLeft()), rect.size());
}

QString CViewWindow::statusText()
{
    refreshStatus(SteadyNs());
    return CViewPanel::statusText();
}

void CViewWindow::closeEvent(QCloseEvent* pEvent)
{
    m_timer.stop();
    pEvent->accept();
}

void CViewWindow::look()
{
    if (CInterruptFlag::isRaised()) {
        close();
        return;
    }
    if (!m_bLost && CDeviceLossWatch::isLost(m_camera.deviceName()))
        markLost();
    takeLatestFrame();
    const qint64 nNowNs = SteadyNs();
    if (nNowNs - m_nLastStatusNs >= StatusEveryNs)
        refreshStatus(nNowNs);
    if (nNowNs - m_nLastReadBackNs >= ReadBackEveryNs)
        readBack(nNowNs);
}

void CViewWindow::markLost()
{
    m_bLost = true;
    m_camera.stop();
    showLost(tr("device lost"));
    setNote(tr("device lost; stopped"));
}

// Under automatic control too: the boxes show what the camera has, not what was typed.
void CViewWindow::readBack(qint64 nNowNs)
{
    m_nLastReadBackNs = nNowNs;
    if (m_bLost)
        return;
    const SettingReadBack::Values values = SettingReadBack::read(m_extras, m_camera.deviceName());
    showValues(values.nExposureUs, values.nGain);
}

// The copy is shared out of the observer under its lock and made the window's own right
// after, so the delivering thread finds its buffer unshared again at the next frame.
void CViewWindow::takeLatestFrame()
{
    const qint64 nFrames = m_camera.observer().stats().frames();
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
}

// Once, at the first frame, as `grab` does: the module answers for the format only through
// the frames.
void CViewWindow::checkDepth()
{
    const CFrameStats stats = m_camera.observer().stats();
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
    const bool bCounters = !m_bLost && m_extras.streamCounters(m_camera.deviceName(), &counters);
    m_status.update(m_camera.observer().stats(), m_nShown, m_nSnaps, nNowNs);
    m_status.setCounters(bCounters ? &counters : nullptr);
    setStatusText(m_status.text());
}

void CViewWindow::setNote(const QString& note)
{
    m_status.setNote(note);
    refreshStatus(SteadyNs());
}

void CViewWindow::warn(const QString& text)
{
    CConsole::warning(text);
    setNote(text);
}
