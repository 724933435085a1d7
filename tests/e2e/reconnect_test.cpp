// `vxcam grab --reconnect` on a simulated camera whose process the test kills and starts again.
#include "cameraprocess.h"
#include "testnetwork.h"
#include "vxcamrun.h"

#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QRegularExpression Progress(QStringLiteral("progress: frames [1-9]"));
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
    void grab(const QStringList& options)
    {
        m_pRun = std::make_unique<CVxcamRun>(QStringList{QStringLiteral("grab"), QStringLiteral("--device"),
                                                         m_pCamera->deviceId(), QStringLiteral("--reconnect"),
                                                         QStringLiteral("--json")}
                                             + options);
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

    std::unique_ptr<CCameraProcess> m_pCamera;
    std::unique_ptr<CVxcamRun> m_pRun;
};

// Catches a run that ends at a loss instead of waiting, one that does not restart the
// stream after reopening, counts that start from zero again, or outages that go uncounted.
TEST_F(ReconnectTest, GoesOnCountingAcrossTwoLossesAndReportsTheOutages)
{
    ASSERT_NO_FATAL_FAILURE(grab({QStringLiteral("--frames"), QStringLiteral("0")}));
    const QRegularExpression reLastProgress(QStringLiteral("progress: frames (\\d+)"));
    const int nBack1 = bounce(0);
    ASSERT_GE(nBack1, 0) << m_pRun->transcript();
    qint64 nBeforeFirstLoss = 0;
    for (auto it = reLastProgress.globalMatch(m_pRun->err().left(nBack1)); it.hasNext();)
        nBeforeFirstLoss = it.next().captured(1).toLongLong();
    const int nStreaming1 = m_pRun->waitForStderr(Progress, nBack1);
    ASSERT_GE(nStreaming1, 0) << m_pRun->transcript();
    const int nBack2 = bounce(nStreaming1);
    ASSERT_GE(nBack2, 0) << m_pRun->transcript();
    ASSERT_GE(m_pRun->waitForStderr(Progress, nBack2), 0) << m_pRun->transcript();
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
