// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of GvspReceiver's count of the datagrams the kernel dropped at its full socket, and the one warning a run it gives.
#include "gvspreceiverfixture.h"
#include "latch.h"
#include "logcapture.h"

#include <gtest/gtest.h>

#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Small enough that the frames sent while the handler stalls overflow it many times over.
constexpr int kSmallBuffer = 256 << 10;
constexpr uint64_t kFramesWhileStalled = 12;

// The socket's own count of drops, as the kernel keeps it.
uint32_t socketDrops(int fd)
{
    uint32_t aInfo[SK_MEMINFO_VARS] = {};
    socklen_t nLength = sizeof aInfo;
    if (getsockopt(fd, SOL_SOCKET, SO_MEMINFO, aInfo, &nLength) != 0)
        return 0;
    return aInfo[SK_MEMINFO_DROPS];
}

size_t dropWarnings(const LogCapture& log)
{
    const std::vector<LogCapture::Line> lines = log.lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const LogCapture::Line& line) {
        return line.eType == QtWarningMsg && line.strText.find("the kernel dropped") != std::string::npos;
    }));
}

// A receiver on a small socket buffer whose handler stalls on chosen frames, as a frame
// callback that takes too long does.
class GvspReceiverDrops : public GvspReceiverTest {
protected:
    struct Stall {
        uint64_t nBlockId;
        Latch stalled;
        Latch released;
    };

    void SetUp() override
    {
        GvspReceiverTest::SetUp();
        m_beforeRecord = [this](const GvspFrame& frame) {
            for (Stall& stall : m_stalls) {
                if (frame.nBlockId == stall.nBlockId) {
                    stall.stalled.raise();
                    stall.released.wait(kPatience);
                }
            }
        };
    }

    // Sends the stall's block and the next one, which hands it on to the stalling handler,
    // then more frames than the buffer holds; lets the handler go on, waits until the socket
    // is read empty, then sends one more frame, whose datagrams tell the count, and waits for it.
    void overflowAt(Stall& stall)
    {
        const uint64_t nLast = stall.nBlockId + 2 + kFramesWhileStalled;
        for (uint64_t nBlockId = stall.nBlockId; nBlockId < nLast; ++nBlockId) {
            ASSERT_TRUE(sendAll(GvspSender::framePackets(m_stream, nBlockId)));
            if (nBlockId == stall.nBlockId + 1) {
                ASSERT_TRUE(stall.stalled.wait(kPatience));
            }
        }
        stall.released.raise();
        ASSERT_TRUE(waitQueueEmpty());
        ASSERT_TRUE(sendAll(GvspSender::framePackets(m_stream, nLast)));
        ASSERT_TRUE(waitForBlock(nLast));
    }

    void TearDown() override
    {
        for (Stall& stall : m_stalls)
            stall.released.raise();
        GvspReceiverTest::TearDown();
    }

    Stall m_stalls[3] = {{1, {}, {}}, {20, {}, {}}, {40, {}, {}}};
};

// Catches datagrams the kernel threw away at a full buffer left uncounted (they would pass
// for packets the camera never sent), counted other than the kernel counts them, and a
// warning per overflow rather than one per run that names the buffer and the fix.
TEST_F(GvspReceiverDrops, DropsAtAFullBufferAreCountedExactlyAndWarnedOncePerRun)
{
    LogCapture log;
    startReceiver({}, false, {}, kSmallBuffer);
    ASSERT_NO_FATAL_FAILURE(overflowAt(m_stalls[0]));
    const uint32_t nFirstDrops = socketDrops(m_fdStream);
    ASSERT_GT(nFirstDrops, 0u) << "the socket never overflowed: the test shows nothing";
    EXPECT_EQ(m_pReceiver->kernelDropped(), nFirstDrops);
    EXPECT_EQ(dropWarnings(log), 1u);
    const std::vector<std::string> texts = log.texts();
    const auto warning = std::find_if(texts.begin(), texts.end(), [](const std::string& text) { return text.find("the kernel dropped") != std::string::npos; });
    ASSERT_NE(warning, texts.end());
    EXPECT_NE(warning->find(std::to_string(kSmallBuffer) + " bytes"), std::string::npos) << *warning;
    EXPECT_NE(warning->find("net.core.rmem_max"), std::string::npos) << *warning;

    ASSERT_NO_FATAL_FAILURE(overflowAt(m_stalls[1]));
    EXPECT_GT(socketDrops(m_fdStream), nFirstDrops);
    EXPECT_EQ(m_pReceiver->kernelDropped(), socketDrops(m_fdStream));
    EXPECT_EQ(dropWarnings(log), 1u) << "warned again in the same run";

    m_pReceiver->pause();
    m_pReceiver->resume();
    ASSERT_NO_FATAL_FAILURE(overflowAt(m_stalls[2]));
    EXPECT_EQ(m_pReceiver->kernelDropped(), socketDrops(m_fdStream));
    EXPECT_EQ(dropWarnings(log), 2u) << "the next run's overflow was not warned";
}

}
