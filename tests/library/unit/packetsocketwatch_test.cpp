// SPDX-License-Identifier: LGPL-2.1-or-later
// The watch on a packet-socket stream's start: what it does when the first frame does not come.
#include "packetsocketwatch.h"
#include "streamcounters.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct WatchCase {
    const char* szName;
    bool bDiscarding;          // Aravis's count of discarded packets grows on every stream
    bool bBrokenFrames;        // the stream counts a broken frame soon after its first packet
    bool bFreshStreamDelivers; // a fresh stream's first frame completes
    int nFreshStreams;
    int nFallBacks;
};

const WatchCase kWatchCases[] = {
    {"DiscardsEndInAFreshStreamThatDelivers", true, false, true, 1, 0},
    {"DiscardsOnEveryFreshStreamEndOnTheUdpSocket", true, false, false, PacketSocketWatch::kFreshStreams, 1},
    {"SilenceEndsOnTheUdpSocket", false, false, false, 0, 1},
    {"BrokenFramesWithoutDiscardsKeepThePacketSocket", false, true, false, 0, 0},
    {"BrokenFramesWithDiscardsTryAFreshStream", true, true, true, 1, 0},
};

// An eventfd that is readable once written: the unread UDP socket the camera's packets reached.
class PacketsArrived {
public:
    PacketsArrived()
        : m_fd(eventfd(1, EFD_CLOEXEC))
    {
    }
    ~PacketsArrived() { ::close(m_fd); }
    PacketsArrived(const PacketsArrived&) = delete;
    PacketsArrived& operator=(const PacketsArrived&) = delete;
    int fd() const { return m_fd; }

private:
    const int m_fd;
};

}

class PacketSocketWatchTest : public ::testing::TestWithParam<WatchCase> {
protected:
    PacketSocketWatch::Actions actions()
    {
        const WatchCase& watchCase = GetParam();
        return {[this, watchCase] {
                    if (watchCase.bBrokenFrames)
                        m_pCounters->nIncomplete.store(1);
                    return watchCase.bDiscarding ? m_nDiscarded.fetch_add(1) + 1 : uint64_t {0};
                },
                [this, watchCase] {
                    m_nFresh.fetch_add(1);
                    if (watchCase.bFreshStreamDelivers)
                        m_pCounters->nCompleted.fetch_add(1);
                    return dup(m_packets.fd());
                },
                [this] { m_nFallBacks.fetch_add(1); }};
    }

    std::shared_ptr<StreamCounters> m_pCounters = std::make_shared<StreamCounters>();
    PacketsArrived m_packets;
    std::atomic<uint64_t> m_nDiscarded {0};
    std::atomic<int> m_nFresh {0};
    std::atomic<int> m_nFallBacks {0};
};

// Catches a fresh stream taken for a socket that sees nothing, a fresh stream that never comes or
// comes without end, and a fall-back where the packet socket works.
TEST_P(PacketSocketWatchTest, ChoosesTheStreamByWhatAravisDoesWithThePackets)
{
    PacketSocketWatch watch;
    ASSERT_TRUE(watch.start(m_packets.fd(), m_pCounters, actions()));
    // Past the last moment any verdict can come: every fresh stream's wait, then the timeout,
    // with time to spare for a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(PacketSocketWatch::kFirstFrameTimeoutMs
                                                          + PacketSocketWatch::kFreshStreams * PacketSocketWatch::kLateForLongMs + 1000));
    watch.stop();
    EXPECT_EQ(m_nFresh.load(), GetParam().nFreshStreams);
    EXPECT_EQ(m_nFallBacks.load(), GetParam().nFallBacks);
}

INSTANTIATE_TEST_SUITE_P(Starts, PacketSocketWatchTest, ::testing::ValuesIn(kWatchCases),
                         [](const ::testing::TestParamInfo<WatchCase>& testInfo) { return testInfo.param.szName; });

// Catches a stop that waits out the watch's timeout, which ends in the fall-back.
TEST(PacketSocketWatchStop, EndsTheWatchBeforeItDecides)
{
    PacketsArrived packets;
    PacketSocketWatch watch;
    std::atomic<int> nActions {0};
    ASSERT_TRUE(watch.start(packets.fd(), std::make_shared<StreamCounters>(),
                            {[] { return uint64_t {0}; }, [&nActions] { nActions.fetch_add(1); return -1; },
                             [&nActions] { nActions.fetch_add(1); }}));
    watch.stop();
    EXPECT_EQ(nActions.load(), 0);
}

// Catches a watch that reads the stream's socket and counters after the stream went (a close
// inside a callback releases the stream while the watch still runs), and a stop asked for from
// several threads while one joins, which wrote to a closed event descriptor.
TEST(PacketSocketWatchStop, OutlivesItsStreamAndTakesStopsFromEveryThread)
{
    PacketSocketWatch watch;
    {
        PacketsArrived released;
        ASSERT_TRUE(watch.start(released.fd(), std::make_shared<StreamCounters>(),
                                {[] { return uint64_t {0}; }, [] { return -1; }, [] {}}));
    }
    std::vector<std::thread> requesters;
    for (int i = 0; i < 4; ++i)
        requesters.emplace_back([&watch] {
            for (int n = 0; n < 100; ++n)
                watch.requestStop();
        });
    watch.stop();
    for (std::thread& requester : requesters)
        requester.join();
    EXPECT_TRUE(watch.stopRequested());
}
