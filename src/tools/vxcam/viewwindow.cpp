// CViewWindow: the layout, the look at the camera at the screen's pace, Snap and Save.
#include "viewwindow.h"

#include "console.h"
#include "devicelosswatch.h"
#include "displayimage.h"
#include "frameview.h"
#include "framewriter.h"
#include "interruptflag.h"
#include "runreport.h"
#include "steadyclock.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QShortcut>

#include <algorithm>

namespace {

// Builds the view's widgets itself and feeds them from a timer that runs at about the screen's
// refresh rate. A tick handles interrupt and device loss first, then moves the newest frame from
// the observer to the picture, and then updates the status label if a quarter second or so has
// passed. Buttons and shortcuts lead to the same snap() and save(), so a key and a click behave
// alike. All of it shares m_frameShown, the counts and m_bLost, which are touched without a lock
// because they belong to the GUI thread.
constexpr double FallbackRefreshHz = 60.0;

// A name that any file system takes, from a device name that may hold anything.
QString fileSafe(const QString& name)
{
    QString safe = name;
    // Each unsuitable character is replaced rather than removed, so "A/B" gives "A_B" and not
    // "AB". Letters outside ASCII count as letters and stay.
    for (QChar& c : safe) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    return safe;
}

} // namespace

CViewWindow::CViewWindow(CHostCamera& camera, const QString& modulePath, int32_t nMode, uint32_t nFrameLimit,
                         const QString& saveDir)
    : m_camera(camera)
    , m_counters(modulePath)
    , m_nMode(nMode)
    , m_strSaveDir(saveDir)
    , m_status(nMode, nFrameLimit)
{
    setWindowTitle(QStringLiteral("vxcam view: %1 (%2)").arg(camera.deviceName(), CRunReport::modeText(nMode, nFrameLimit)));
    // Must come before the timer and the first refresh, since both write to the widgets made here.
    buildLayout(nMode);
    const double dHz = screen() != nullptr && screen()->refreshRate() > 1.0 ? screen()->refreshRate() : FallbackRefreshHz;
    m_timer.setTimerType(Qt::PreciseTimer);
    // Truncation makes the period a little short: 144 Hz gives 6 ms. At least 1 ms is kept, as a
    // zero interval would keep the event loop spinning.
    m_timer.setInterval(std::max(1, static_cast<int>(1000.0 / dHz)));
    connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
    m_timer.start();
    refreshStatus(SteadyNs());
}

void CViewWindow::buildLayout(int32_t nMode)
{
    // The window is the parent of each widget and deletes them, so the raw pointers need no
    // cleanup.
    m_pView = new CFrameView(this);
    m_pStatus = new QLabel(this);
    m_pStatus->setWordWrap(true);
    // The text's width is left out of the layout's reckoning, so a long status line wraps instead
    // of forcing the window wider.
    m_pStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pSnap = new QPushButton(tr("Snap"), this);
    m_pSave = new QPushButton(tr("Save"), this);
    // The keys go to the shortcuts, never to a focused button.
    m_pSnap->setFocusPolicy(Qt::NoFocus);
    m_pSave->setFocusPolicy(Qt::NoFocus);
    m_pSnap->setToolTip(tr("Fire a software trigger (space)"));
    m_pSave->setToolTip(tr("Write the frame on screen as PNG (Ctrl+S)"));
    // Outside mode 1 the button is hidden and the space shortcut below is not created, so neither
    // way to snap exists.
    m_pSnap->setVisible(nMode == TriggerMode_Software);
    connect(m_pSnap, &QPushButton::clicked, this, [this] { snap(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { save(); });
    if (nMode == TriggerMode_Software)
        connect(new QShortcut(QKeySequence(Qt::Key_Space), this), &QShortcut::activated, this, [this] { snap(); });
    // The standard key sequence follows the platform, so on macOS it is Command+S.
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, [this] { save(); });

    auto* pBar = new QHBoxLayout;
    // Stretch 1 gives the label all the spare width and leaves the buttons at their own size; the
    // picture gets the spare height in the same way below.
    pBar->addWidget(m_pStatus, 1);
    pBar->addWidget(m_pSnap);
    pBar->addWidget(m_pSave);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pView, 1);
    pLayout->addLayout(pBar);
}

void CViewWindow::snap()
{
    // The shortcut does not go through the button, so disabling the button after a loss would not
    // stop the space key; this test does.
    if (m_nMode != TriggerMode_Software || m_bLost)
        return;
    // Has to precede the trigger: the delivering thread can have the frame before the call below
    // returns. If the snap is refused, 0 replaces the time.
    m_camera.observer().noteSnap(SteadyNs());
    if (m_camera.snap()) {
        ++m_nSnaps;
        // An empty note clears the last event, such as an earlier refusal, from the line.
        setNote(QString());
        return;
    }
    m_camera.observer().noteSnap(0);
    setNote(tr("snap refused"));
}

void CViewWindow::save()
{
    // True until the first frame has been displayed, even if frames have already been counted.
    if (m_frameShown.isEmpty()) {
        setNote(tr("no frame to save yet"));
        return;
    }
    const QString path = QDir(m_strSaveDir).absoluteFilePath(
        QStringLiteral("vxcam-view-%1-%2.png").arg(fileSafe(m_camera.deviceName())).arg(m_frameShown.nFrameNumber, 6, 10, QLatin1Char('0')));
    QString error;
    if (!CFrameWriter::write(m_frameShown, path, &error)) {
        CConsole::error(error);
        // The message goes to both console and status line, and m_strLastSaved keeps the last path
        // that was really written.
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

QRect CViewWindow::imageRect() const
{
    const QRect rect = m_pView->imageRect();
    // Moves the corner from the picture widget's coordinates to the window's; the size needs no
    // change.
    return rect.isEmpty() ? rect : QRect(m_pView->mapTo(this, rect.topLeft()), rect.size());
}

QString CViewWindow::statusText()
{
    // Refreshing first means the caller reads current numbers and not those of up to a quarter
    // second ago.
    refreshStatus(SteadyNs());
    return m_pStatus->text();
}

void CViewWindow::closeEvent(QCloseEvent* pEvent)
{
    // No tick follows a close, so neither the camera nor the widgets are used from look() any
    // more.
    m_timer.stop();
    pEvent->accept();
}

void CViewWindow::look()
{
    // Comes first and returns, so that nothing more is taken from the camera once the window is
    // closing.
    if (CInterruptFlag::isRaised()) {
        close();
        return;
    }
    if (!m_bLost && CDeviceLossWatch::isLost(m_camera.deviceName())) {
        // Set before setNote(), whose refresh would otherwise still ask the library for the lost
        // device's counters.
        m_bLost = true;
        m_camera.stop();
        m_pSnap->setEnabled(false);
        setNote(tr("device lost; stopped"));
    }
    takeLatestFrame();
    const qint64 nNowNs = SteadyNs();
    // Measured from the last refresh of whatever cause, so a note or statusText() also puts off
    // the next regular one.
    if (nNowNs - m_nLastStatusNs >= StatusEveryNs)
        refreshStatus(nNowNs);
}

// The copy is shared out of the observer under its lock and made the window's own right
// after, so the delivering thread finds its buffer unshared again at the next frame.
void CViewWindow::takeLatestFrame()
{
    const qint64 nFrames = m_camera.observer().stats().frames();
    // Leaves early on a tick without news, which spares the copy and the conversion when the
    // camera is slower than the screen.
    if (nFrames == m_nFramesSeen)
        return;
    // Marks the frame as seen even if a step below fails; the next attempt waits for another
    // frame.
    m_nFramesSeen = nFrames;
    CFrameImage frame;
    if (!m_camera.observer().takeLast(&frame))
        return;
    frame.baPixels.detach();
    const QImage image = CDisplayImage::fromFrame(frame);
    if (image.isNull())
        return;
    // Frame and picture change together, so save() cannot write a frame that was never displayed.
    // The conversion has to come before the move, which empties the local frame.
    m_frameShown = std::move(frame);
    m_pView->setImage(image);
    ++m_nShown;
}

void CViewWindow::refreshStatus(qint64 nNowNs)
{
    m_nLastStatusNs = nNowNs;
    CStreamCounters::Counters counters;
    // The test of m_bLost short-circuits the read; a failed read has the same effect, and null
    // then hides the counters.
    const bool bCounters = !m_bLost && m_counters.read(m_camera.deviceName(), &counters);
    m_status.update(m_camera.observer().stats(), m_nShown, m_nSnaps, nNowNs);
    m_status.setCounters(bCounters ? &counters : nullptr);
    m_pStatus->setText(m_status.text());
}

void CViewWindow::setNote(const QString& note)
{
    m_status.setNote(note);
    refreshStatus(SteadyNs());
}
