// Calls on one grabber while another grabber's operation lock is held for seconds by the library's own thread.
#include "fakecameraprocess.h"
#include "latch.h"
#include "logcapture.h"
#include "loopbackaddress.h"
#include "receiverchoice.h"
#include "tisgrabber.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr const char* kAddress = "127.0.0.63";
constexpr const char* kSerial = "VXLIB63";
// Bounds each wait; far beyond what any step takes.
constexpr std::chrono::seconds kWatchdog {30};

// The inodes of this process's sockets.
std::set<std::string> ownSocketInodes()
{
    std::set<std::string> inodes;
    DIR* pDir = opendir("/proc/self/fd");
    if (pDir == nullptr)
        return inodes;
    while (dirent* pEntry = readdir(pDir)) {
        char szTarget[64] = {};
        const std::string strPath = std::string("/proc/self/fd/") + pEntry->d_name;
        const ssize_t nLength = readlink(strPath.c_str(), szTarget, sizeof szTarget - 1);
        const std::string strTarget(szTarget, nLength > 0 ? size_t(nLength) : 0);
        if (strTarget.rfind("socket:[", 0) == 0)
            inodes.insert(strTarget.substr(8, strTarget.size() - 9));
    }
    closedir(pDir);
    return inodes;
}

struct Endpoint {
    in_addr address {};
    uint16_t nPort = 0;
};

// This process's UDP sockets: local address and port by inode.
std::map<std::string, Endpoint> ownUdpSockets()
{
    const std::set<std::string> own = ownSocketInodes();
    std::map<std::string, Endpoint> sockets;
    std::ifstream table("/proc/net/udp");
    std::string strLine;
    std::getline(table, strLine);
    while (std::getline(table, strLine)) {
        std::istringstream fields(strLine);
        std::string strSlot, strLocal, strRemote, strState, strQueues, strTimer, strRetransmits, strUid, strTimeout, strInode;
        fields >> strSlot >> strLocal >> strRemote >> strState >> strQueues >> strTimer >> strRetransmits >> strUid >> strTimeout >> strInode;
        const size_t nColon = strLocal.find(':');
        if (nColon == std::string::npos || own.count(strInode) == 0)
            continue;
        Endpoint endpoint;
        // The kernel prints the address as the 32-bit word it stores, in network order.
        endpoint.address.s_addr = uint32_t(std::stoul(strLocal.substr(0, nColon), nullptr, 16));
        endpoint.nPort = uint16_t(std::stoul(strLocal.substr(nColon + 1), nullptr, 16));
        sockets[strInode] = endpoint;
    }
    return sockets;
}

// Where the UDP sockets that appeared since the snapshot listen (the stream's, and the
// library's own beside it on the same port); port 0 when none did.
Endpoint newUdpEndpoint(const std::map<std::string, Endpoint>& before)
{
    std::map<uint16_t, int> counts;
    Endpoint found;
    for (const auto& [strInode, endpoint] : ownUdpSockets()) {
        if (before.count(strInode) != 0)
            continue;
        if (++counts[endpoint.nPort] > counts[found.nPort] || found.nPort == 0)
            found = endpoint;
    }
    return found;
}

// One datagram from the camera's address that no frame is made of: a leader's header alone,
// which the stream takes for the camera's first packet (junk it would take off the socket). It
// leaves the stream's UDP socket readable, as the camera's first packet would, and completes
// nothing.
bool sendStray(const char* szFromAddress, const Endpoint& stream)
{
    const int nSocket = socket(AF_INET, SOCK_DGRAM, 0);
    if (nSocket < 0)
        return false;
    sockaddr_in from {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, szFromAddress, &from.sin_addr);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(stream.nPort);
    to.sin_addr = stream.address.s_addr != 0 ? stream.address : in_addr {htonl(INADDR_LOOPBACK)};
    const uint8_t aStray[8] = {0, 0, 0, 1, 1, 0, 0, 0}; // status, block id 1, leader, packet id 0
    const bool bSent = bind(nSocket, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0
                    && sendto(nSocket, aStray, sizeof aStray, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(sizeof aStray);
    close(nSocket);
    return bSent;
}

bool logged(const LogCapture& log, const std::string& strPrefix)
{
    return !log.textsStartingWith(strPrefix).empty();
}

template <typename Condition>
bool waitUntil(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + kWatchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class RegistryStallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strWhy;
        ASSERT_TRUE(ensureLoopbackAddress(kAddress, strWhy)) << strWhy;
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
        m_pCamera = std::make_unique<FakeCameraProcess>(kAddress, kSerial);
        ASSERT_TRUE(m_pCamera->isReady()) << m_pCamera->why();
    }

    void TearDown() override
    {
        if (m_pCamera != nullptr)
            m_pCamera->thaw();
        IC_CloseLibrary();
    }

    std::unique_ptr<FakeCameraProcess> m_pCamera;
};

}

// Catches the registry waiting on a grabber's operation lock while it holds its own: the
// packet socket's watch gives up on a stream of a frozen camera and restarts it on the UDP
// socket, holding that grabber's operation lock through AcquisitionStop's timeout; a call that
// merely reads that grabber ends its lease meanwhile, and a call on another grabber must still
// return before the watch lets go (its warning about the failed AcquisitionStop).
TEST_F(RegistryStallTest, CallsOnOtherGrabbersReturnWhileTheWatchHoldsAGrabberOnAFrozenCamera)
{
    LogCapture log;
    HGRABBER hFrozen = IC_CreateGrabber();
    HGRABBER hOther = IC_CreateGrabber();
    {
        const ReceiverChoice receiver("packet");
        ASSERT_EQ(IC_OpenDevByUniqueName(hFrozen, m_pCamera->name().c_str()), IC_SUCCESS);
    }
    // Triggered and never fired: the camera sends no frame of its own.
    ASSERT_EQ(IC_EnableTrigger(hFrozen, 1), IC_SUCCESS);
    const std::map<std::string, Endpoint> before = ownUdpSockets();
    ASSERT_EQ(IC_StartLive(hFrozen, 0), IC_SUCCESS);
    TIS_StreamCounters counters {};
    ASSERT_EQ(TIS_GetStreamCounters(m_pCamera->name().c_str(), &counters), IC_SUCCESS);
    ASSERT_EQ(counters.nReceivePath, uint32_t(TIS_RECEIVE_PATH_PACKET)) << "the watch runs on the packet socket only";
    const Endpoint stream = newUdpEndpoint(before);
    ASSERT_NE(stream.nPort, 0u) << "no stream socket found";

    m_pCamera->freeze();
    ASSERT_TRUE(sendStray(kAddress, stream));
    ASSERT_TRUE(waitUntil([&] { return logged(log, "the packet socket delivered no frame"); })) << "the watch never gave up";
    // The watch takes the operation lock right after its warning; AcquisitionStop then waits
    // out the control protocol's timeout on the frozen camera.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(logged(log, "stopping acquisition")) << "AcquisitionStop ended before the calls began";

    Latch readReturned;
    std::thread reader([&] {
        int32_t nWidth = 0;
        int32_t nHeight = 0;
        int32_t nBits = 0;
        int32_t nFormat = 0;
        IC_GetImageDescription(hFrozen, &nWidth, &nHeight, &nBits, &nFormat);
        readReturned.raise();
    });
    EXPECT_TRUE(readReturned.wait(kWatchdog));
    Latch otherReturned;
    std::thread other([&] {
        EXPECT_EQ(IC_SetContinuousMode(hOther, 0), IC_SUCCESS);
        otherReturned.raise();
    });
    EXPECT_TRUE(otherReturned.wait(kWatchdog));
    EXPECT_FALSE(logged(log, "stopping acquisition")) << "the call on the other grabber waited for the watch's hold on the frozen one";
    reader.join();
    other.join();
    EXPECT_TRUE(waitUntil([&] { return logged(log, "stopping acquisition"); }))
        << "the watch never held the frozen grabber through AcquisitionStop, so nothing was shown";

    m_pCamera->thaw();
    EXPECT_EQ(IC_CloseVideoCaptureDevice(hFrozen), IC_SUCCESS);
}
