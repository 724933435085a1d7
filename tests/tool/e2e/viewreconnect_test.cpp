// SPDX-License-Identifier: LGPL-2.1-or-later
// `vxcam view` when its camera goes away and comes back: the picture marked lost, the controls off, the wait, the reconnect, on an X server of the test's own.
#include "cameraprocess.h"
#include "testnetwork.h"
#include "vxcamrun.h"
#include "withdisplay.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QRegularExpression Waiting(QStringLiteral("vxcam: warning: device \\S+ lost in mid-stream; closed, waiting for it to come back"));

// A screenshot line of the script: "PREFIX FILE (WxH)...: STATUS".
QString statusAfter(const QString& out, const QString& prefix)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^%1 .*?: (frames .*)$").arg(QRegularExpression::escape(prefix)),
                           QRegularExpression::MultilineOption)
            .match(out);
    return match.hasMatch() ? match.captured(1) : QString();
}

qint64 framesOf(const QString& status)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^frames (\\d+)  \\|")).match(status);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The library's completed frames on a status line; -1 when it tells none.
qint64 completedOf(const QString& status)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\|  library: (\\d+) completed")).match(status);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Where the last picture's frame sits in the window, as the script said.
QRect frameRect(const QString& out)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^screenshot \\S+ \\(\\d+x\\d+\\), frame \\d+ at (\\d+),(\\d+) (\\d+)x(\\d+):"),
                           QRegularExpression::MultilineOption)
            .match(out);
    return match.hasMatch() ? QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                                    match.captured(4).toInt())
                            : QRect();
}

// The lost band's red, over a dimmed frame or the dark field.
bool isLostRed(QRgb pixel)
{
    return qRed(pixel) > 120 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// The camera is served by a child process, which the test kills (a pulled cable: the loss is
// noticed by the control channel's heartbeat, some seconds later) and starts again.
class ViewReconnectTest : public WithDisplay<::testing::Test> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CTestNetwork::isReady()) << CTestNetwork::problem().toStdString();
        ASSERT_TRUE(isDisplayUp()) << displayProblem();
        m_pCamera = std::make_unique<CCameraProcess>(QLatin1String(CTestNetwork::ProcessCameraAddress), QStringLiteral("E2E05"));
        ASSERT_TRUE(m_pCamera->start()) << m_pCamera->why().toStdString();
    }

    void view(const QStringList& options)
    {
        m_pRun = std::make_unique<CVxcamRun>(QStringList{QStringLiteral("view"), QStringLiteral("--quiet"), QStringLiteral("--device"),
                                                         m_pCamera->deviceId()}
                                                 + options,
                                             viewEnvironment(path(QStringLiteral("no-session-bus"))));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<CCameraProcess> m_pCamera;
    std::unique_ptr<CVxcamRun> m_pRun;
};

// Catches a lost device whose last frame stays as if live, controls that stay on while it is
// away, a view that does not wait for the device as grab --reconnect does (or says it
// otherwise), one that does not open and restart it once it is back, a mark or controls that
// stay off after its frames came again, and counts (the library's too) that start from zero
// after the return.
TEST_F(ViewReconnectTest, MarksTheLostPictureWaitsAndGoesOnOnceTheCameraIsBack)
{
    const QString lostShot = path(QStringLiteral("lost.png"));
    const QString backShot = path(QStringLiteral("back.png"));
    view({QStringLiteral("--lost-screenshot"), lostShot, QStringLiteral("--screenshot"), backShot, QStringLiteral("--frames"),
          QStringLiteral("3")});
    ASSERT_TRUE(m_pRun->waitForStdout(QRegularExpression(QStringLiteral("^first frame shown: "), QRegularExpression::MultilineOption)))
        << m_pRun->transcript();
    m_pCamera->kill();
    ASSERT_GE(m_pRun->waitForStderr(Waiting), 0) << m_pRun->transcript();
    ASSERT_TRUE(m_pCamera->start()) << m_pCamera->why().toStdString();
    ASSERT_TRUE(m_pRun->waitForExit()) << m_pRun->transcript();
    EXPECT_EQ(m_pRun->exitCode(), 0) << m_pRun->transcript();

    const QString& out = m_pRun->out();
    EXPECT_TRUE(out.contains(QStringLiteral(": camera controls off: frames"))) << m_pRun->transcript();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^device %1 is back after [0-9.]+ s; opened with the same settings$").arg(m_pCamera->deviceId()),
                                   QRegularExpression::MultilineOption)
                    .match(out)
                    .hasMatch())
        << m_pRun->transcript();
    EXPECT_TRUE(out.contains(QStringLiteral("restarting %1 (mode 2, free-running)").arg(m_pCamera->deviceId()))) << m_pRun->transcript();
    EXPECT_TRUE(out.contains(QStringLiteral("frames again: camera controls on: frames"))) << m_pRun->transcript();
    const qint64 nLostFrames = framesOf(statusAfter(out, QStringLiteral("lost screenshot")));
    EXPECT_GE(nLostFrames, 1) << m_pRun->transcript();
    const QString lastStatus = statusAfter(out, QStringLiteral("screenshot"));
    EXPECT_GE(framesOf(lastStatus), nLostFrames + 3) << "the counts go on\n" << m_pRun->transcript();
    EXPECT_GE(completedOf(lastStatus), framesOf(lastStatus)) << "the library's counts of both opens add up\n" << m_pRun->transcript();

    const QRect rect = frameRect(out);
    ASSERT_FALSE(rect.isEmpty()) << m_pRun->transcript();
    const QImage lost = QImage(lostShot).convertToFormat(QImage::Format_RGB32);
    const QImage back = QImage(backShot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(lost.isNull() || back.isNull()) << m_pRun->transcript();
    const QPoint inBand(rect.left() + 4, rect.center().y());
    EXPECT_TRUE(isLostRed(lost.pixel(inBand))) << "no lost mark across the picture\n" << m_pRun->transcript();
    EXPECT_FALSE(isLostRed(back.pixel(inBand))) << "the mark stayed after the return\n" << m_pRun->transcript();
}

// Catches a wait for a lost device that the window's close (here by Ctrl-C) cannot end, or
// that leaves the camera object undeleted.
TEST_F(ViewReconnectTest, ClosingTheWindowEndsTheWaitForALostDevice)
{
    view({});
    ASSERT_TRUE(m_pRun->waitForStdout(QRegularExpression(QStringLiteral("^showing "), QRegularExpression::MultilineOption)))
        << m_pRun->transcript();
    m_pCamera->kill();
    ASSERT_GE(m_pRun->waitForStderr(Waiting), 0) << m_pRun->transcript();
    m_pRun->interrupt();
    ASSERT_TRUE(m_pRun->waitForExit()) << m_pRun->transcript();
    EXPECT_EQ(m_pRun->exitCode(), 0) << m_pRun->transcript();
    EXPECT_TRUE(m_pRun->out().contains(QStringLiteral("closed the window"))) << m_pRun->transcript();
    EXPECT_TRUE(m_pRun->out().contains(QStringLiteral("deleted %1").arg(m_pCamera->deviceId()))) << m_pRun->transcript();
    EXPECT_FALSE(m_pRun->out().contains(QStringLiteral(" is back after "))) << m_pRun->transcript();
}

}
