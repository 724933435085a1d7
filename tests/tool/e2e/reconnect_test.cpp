// SPDX-License-Identifier: LGPL-2.1-or-later
// `vxcam grab --reconnect` on a simulated camera whose process the test kills and starts again.
#include "cameraprocess.h"
#include "testnetwork.h"
#include "vxcamrun.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QRegularExpression Progress(QStringLiteral("progress: frames [1-9]"));
const QRegularExpression ProgressCount(QStringLiteral("progress: frames (\\d+) "));
const QRegularExpression Waiting(QStringLiteral("vxcam: warning: device \\S+ lost in mid-stream; closed, waiting for it to come back"));
const QRegularExpression Back(QStringLiteral("device \\S+ is back after [0-9.]+ s; opened with the same settings"));

// The loss is noticed by the control channel's heartbeat, some seconds after the kill.
class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CTestNetwork::isReady()) << CTestNetwork::problem().toStdString();
        m_pCamera = std::make_unique<CCameraProcess>(QLatin1String(CTestNetwork::ProcessCameraAddress), QStringLiteral("E2E04"));
        ASSERT_TRUE(m_pCamera->start()) << m_pCamera->why().toStdString();
    }

    // Starts grab --reconnect --json with these options and waits until frames come.
    void grab(const QStringList& options, const QStringList& environment = {})
    {
        m_pRun = std::make_unique<CVxcamRun>(QStringList{QStringLiteral("grab"), QStringLiteral("--device"),
                                                         m_pCamera->deviceId(), QStringLiteral("--reconnect"),
                                                         QStringLiteral("--json")}
                                                 + options,
                                             environment);
        ASSERT_GE(m_pRun->waitForStderr(Progress), 0) << m_pRun->transcript();
    }

    // Kills the camera, waits for the tool to notice and starts the camera again; the
    // position in stderr after which the tool has reopened it, or -1.
    int bounce(int nFrom)
    {
        m_pCamera->kill();
        const int nWaiting = m_pRun->waitForStderr(Waiting, nFrom);
        if (nWaiting < 0 || !m_pCamera->start())
            return -1;
        return m_pRun->waitForStderr(Back, nWaiting);
    }

    // The frame count of the last progress line before nPos in stderr; 0 when none.
    qint64 lastProgressBefore(int nPos) const
    {
        qint64 nFrames = 0;
        for (auto it = ProgressCount.globalMatch(m_pRun->err().left(nPos)); it.hasNext();)
            nFrames = it.next().captured(1).toLongLong();
        return nFrames;
    }

    // The first progress line at or after nFrom: its position and count, or -1.
    int waitForProgress(int nFrom, qint64* pFrames)
    {
        const int nAt = m_pRun->waitForStderr(ProgressCount, nFrom);
        if (nAt >= 0)
            *pFrames = ProgressCount.match(m_pRun->err(), nAt).captured(1).toLongLong();
        return nAt;
    }

    // The position of the first progress line at or after nFrom that counts more than
    // nFrames, so frames flow again; -1 when none comes.
    int waitForProgressAbove(qint64 nFrames, int nFrom)
    {
        for (int nAt = nFrom;;) {
            qint64 nShown = 0;
            nAt = waitForProgress(nAt, &nShown);
            if (nAt < 0 || nShown > nFrames)
                return nAt;
            ++nAt;
        }
    }

    std::unique_ptr<CCameraProcess> m_pCamera;
    std::unique_ptr<CVxcamRun> m_pRun;
};

// Catches a run that ends at a loss instead of waiting, one that does not restart the
// stream after reopening, counts (the progress line's among them) that start from zero
// again, or outages that go uncounted.
TEST_F(ReconnectTest, GoesOnCountingAcrossTwoLossesAndReportsTheOutages)
{
    // The library warns of the unknown receiver at each of the three opens.
    ASSERT_NO_FATAL_FAILURE(grab({QStringLiteral("--frames"), QStringLiteral("0")}, {QStringLiteral("TISGRABBER_RECEIVER=bogus")}));
    const int nBack1 = bounce(0);
    ASSERT_GE(nBack1, 0) << m_pRun->transcript();
    const qint64 nBeforeFirstLoss = lastProgressBefore(nBack1);
    qint64 nFirstShown = 0;
    ASSERT_GE(waitForProgress(nBack1, &nFirstShown), 0) << m_pRun->transcript();
    EXPECT_GE(nFirstShown, nBeforeFirstLoss) << "the progress goes on from the frames before the loss\n"
                                             << m_pRun->transcript();
    const int nStreaming1 = waitForProgressAbove(nBeforeFirstLoss, nBack1);
    ASSERT_GE(nStreaming1, 0) << m_pRun->transcript();
    const int nBack2 = bounce(nStreaming1);
    ASSERT_GE(nBack2, 0) << m_pRun->transcript();
    ASSERT_GE(waitForProgressAbove(lastProgressBefore(nBack2), nBack2), 0) << m_pRun->transcript();
    m_pRun->interrupt();
    ASSERT_TRUE(m_pRun->waitForExit()) << m_pRun->transcript();

    EXPECT_EQ(m_pRun->exitCode(), 0) << m_pRun->transcript();
    const QJsonObject camera = m_pRun->camera();
    EXPECT_EQ(camera.value(QStringLiteral("end")).toString(), QStringLiteral("interrupted")) << m_pRun->transcript();
    const QJsonObject outages = camera.value(QStringLiteral("outages")).toObject();
    EXPECT_EQ(outages.value(QStringLiteral("count")).toInt(-1), 2) << m_pRun->transcript();
    EXPECT_GT(outages.value(QStringLiteral("secondsWithoutFrames")).toDouble(), 0.0) << m_pRun->transcript();
    const qint64 nDelivered = camera.value(QStringLiteral("framesDelivered")).toVariant().toLongLong();
    EXPECT_GE(nDelivered, nBeforeFirstLoss + 2) << m_pRun->transcript();
    // The library's counters of the three opens add up; each stop may count one frame it no longer delivers.
    const qint64 nCompleted =
        camera.value(QStringLiteral("libraryCounters")).toObject().value(QStringLiteral("completed")).toVariant().toLongLong();
    EXPECT_GE(nCompleted, nDelivered) << m_pRun->transcript();
    EXPECT_LE(nCompleted, nDelivered + 3) << m_pRun->transcript();
    EXPECT_EQ(m_pRun->err().count(QRegularExpression(QStringLiteral("restarting \\S+ \\(mode 2, free-running\\)"))), 2)
        << m_pRun->transcript();
    // Catches a library warning repeated at every open of the run.
    EXPECT_EQ(m_pRun->err().count(QStringLiteral("TISGRABBER_RECEIVER is \"bogus\"")), 1) << m_pRun->transcript();
}

// Catches a grab that ends without its camera and still exits 0 with "complete", and a
// JSON document whose warnings leave out the reconnect's waiting line.
TEST_F(ReconnectTest, AGrabWhoseCameraNeverReturnsFailsAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(grab({QStringLiteral("--seconds"), QStringLiteral("20")}));
    m_pCamera->kill();
    ASSERT_GE(m_pRun->waitForStderr(Waiting), 0) << m_pRun->transcript();
    ASSERT_TRUE(m_pRun->waitForExit()) << m_pRun->transcript();
    EXPECT_EQ(m_pRun->exitCode(), 1) << m_pRun->transcript();
    EXPECT_TRUE(m_pRun->err().contains(QStringLiteral("summary: device lost, not back in time"))) << m_pRun->transcript();
    const QJsonObject camera = m_pRun->camera();
    EXPECT_EQ(camera.value(QStringLiteral("end")).toString(), QStringLiteral("deviceNotBack")) << m_pRun->transcript();
    const QJsonArray warnings = camera.value(QStringLiteral("warnings")).toArray();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const QJsonValue& warning) {
        return warning.toString().contains(QStringLiteral("lost in mid-stream; closed, waiting for it to come back"));
    })) << m_pRun->transcript();
}

// Catches a wait for the device that Ctrl-C cannot end, or that ends without the summary.
TEST_F(ReconnectTest, CtrlCEndsTheWaitForALostDevice)
{
    ASSERT_NO_FATAL_FAILURE(grab({QStringLiteral("--frames"), QStringLiteral("0")}));
    m_pCamera->kill();
    ASSERT_GE(m_pRun->waitForStderr(Waiting), 0) << m_pRun->transcript();
    m_pRun->interrupt();
    ASSERT_TRUE(m_pRun->waitForExit()) << m_pRun->transcript();
    EXPECT_EQ(m_pRun->exitCode(), 0) << m_pRun->transcript();
    EXPECT_TRUE(m_pRun->err().contains(QStringLiteral("summary: stopped by interrupt"))) << m_pRun->transcript();
    const QJsonObject camera = m_pRun->camera();
    EXPECT_EQ(camera.value(QStringLiteral("end")).toString(), QStringLiteral("interrupted")) << m_pRun->transcript();
    EXPECT_EQ(camera.value(QStringLiteral("outages")).toObject().value(QStringLiteral("count")).toInt(-1), 1)
        << m_pRun->transcript();
    EXPECT_GT(camera.value(QStringLiteral("framesDelivered")).toInt(), 0) << m_pRun->transcript();
}

// Catches a frame count that starts again after the return (too many frames) or forgets the
// frames before the loss. In mode 1 each snap brings one frame, so the count ends exactly;
// the camera is killed long before 60 snaps at 100 ms are through.
TEST_F(ReconnectTest, FrameCountSpansTheRunsBeforeAndAfterTheLoss)
{
    ASSERT_NO_FATAL_FAILURE(grab({QStringLiteral("--mode"), QStringLiteral("1"), QStringLiteral("--frames"),
                                  QStringLiteral("60"), QStringLiteral("--snap-interval"), QStringLiteral("100")}));
    ASSERT_GE(bounce(0), 0) << m_pRun->transcript();
    ASSERT_TRUE(m_pRun->waitForExit()) << m_pRun->transcript();
    EXPECT_EQ(m_pRun->exitCode(), 0) << m_pRun->transcript();
    const QJsonObject camera = m_pRun->camera();
    EXPECT_EQ(camera.value(QStringLiteral("end")).toString(), QStringLiteral("complete")) << m_pRun->transcript();
    EXPECT_EQ(camera.value(QStringLiteral("framesDelivered")).toInt(), 60) << m_pRun->transcript();
    EXPECT_EQ(camera.value(QStringLiteral("outages")).toObject().value(QStringLiteral("count")).toInt(-1), 1)
        << m_pRun->transcript();
}

} // namespace
