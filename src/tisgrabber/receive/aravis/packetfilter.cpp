// SPDX-License-Identifier: LGPL-2.1-or-later
// The stream's packet socket filter: finding Aravis's, and narrowing it to the camera's source port.
#include "packetfilter.h"

#include "gvspheaderfilter.h"
#include "logging.h"
#include "opendescriptors.h"

#include <linux/filter.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Offsets in an Ethernet frame, as Aravis's filter reads them; the UDP header's are from the
// end of the IPv4 header, whose length the filter loads into X.
constexpr uint32_t kEtherType = 12;
constexpr uint32_t kIpHeaderLength = 14;
constexpr uint32_t kIpFragment = 20;
constexpr uint32_t kIpProtocol = 23;
constexpr uint32_t kIpSource = 26;
constexpr uint32_t kIpDestination = 30;
constexpr uint32_t kUdpAfterIp = 14;
constexpr uint32_t kUdpSourcePort = kUdpAfterIp;
constexpr uint32_t kUdpDestinationPort = kUdpAfterIp + 2;
constexpr uint32_t kEtherTypeIpv4 = 0x0800;
constexpr uint32_t kProtocolUdp = 17;
constexpr uint32_t kFragmentBits = 0x1FFF;
constexpr uint32_t kMinIpHeaderBytes = 20;
// Aravis's filter has 16 instructions; a longer one is not its.
constexpr unsigned kMaxInstructions = 64;

constexpr uint16_t kLoadWord = BPF_LD | BPF_W | BPF_ABS;
constexpr uint16_t kLoadHalf = BPF_LD | BPF_H | BPF_ABS;
constexpr uint16_t kLoadByte = BPF_LD | BPF_B | BPF_ABS;
constexpr uint16_t kLoadHalfAfterIp = BPF_LD | BPF_H | BPF_IND;
constexpr uint16_t kLoadIpHeaderLength = BPF_LDX | BPF_B | BPF_MSH;
constexpr uint16_t kJumpEqual = BPF_JMP | BPF_JEQ | BPF_K;

bool isPacketSocket(int fd)
{
    sockaddr_storage address {};
    socklen_t nLength = sizeof address;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength) == 0 && address.ss_family == AF_PACKET;
}

// The value a load at this offset is compared with, where the filter has that pair.
bool comparedValue(const sock_filter* pCode, unsigned nCount, uint16_t nLoad, uint32_t nOffset, uint32_t& nValue)
{
    for (unsigned i = 0; i + 1 < nCount; ++i) {
        if (pCode[i].code == nLoad && pCode[i].k == nOffset && pCode[i + 1].code == kJumpEqual) {
            nValue = pCode[i + 1].k;
            return true;
        }
    }
    return false;
}

}

PacketFilter::Checks PacketFilter::checksOf(int fd)
{
    Checks checks;
    sock_filter aCode[kMaxInstructions] {};
    socklen_t nCount = kMaxInstructions;
    if (getsockopt(fd, SOL_SOCKET, SO_GET_FILTER, aCode, &nCount) != 0 || nCount == 0 || nCount > kMaxInstructions)
        return checks;
    for (unsigned i = 0; i < nCount && checks.nAccept == 0; ++i) {
        if (aCode[i].code == (BPF_RET | BPF_K))
            checks.nAccept = aCode[i].k;
    }
    checks.bComplete = checks.nAccept != 0 && comparedValue(aCode, nCount, kLoadWord, kIpSource, checks.nSource)
        && comparedValue(aCode, nCount, kLoadWord, kIpDestination, checks.nDestination)
        && comparedValue(aCode, nCount, kLoadHalfAfterIp, kUdpDestinationPort, checks.nPort);
    return checks;
}

// Aravis's checks in its order, with the header length, the source port (unless 0) and the GVSP
// header added; every failed check jumps to the last instruction, which drops the packet.
bool PacketFilter::attach(int fd, const Checks& checks, uint16_t nCameraPort, bool bExtendedIds)
{
    std::vector<sock_filter> code = {
        BPF_STMT(kLoadHalf, kEtherType),
        BPF_JUMP(kJumpEqual, kEtherTypeIpv4, 0, 0),
        BPF_STMT(kLoadByte, kIpProtocol),
        BPF_JUMP(kJumpEqual, kProtocolUdp, 0, 0),
        BPF_STMT(kLoadWord, kIpSource),
        BPF_JUMP(kJumpEqual, checks.nSource, 0, 0),
        BPF_STMT(kLoadWord, kIpDestination),
        BPF_JUMP(kJumpEqual, checks.nDestination, 0, 0),
        BPF_STMT(kLoadHalf, kIpFragment),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kFragmentBits, 0, 0),
        BPF_STMT(kLoadIpHeaderLength, kIpHeaderLength),
        BPF_STMT(BPF_MISC | BPF_TXA, 0),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kMinIpHeaderBytes, 0, 0),
    };
    if (nCameraPort != 0) {
        code.push_back(BPF_STMT(kLoadHalfAfterIp, kUdpSourcePort));
        code.push_back(BPF_JUMP(kJumpEqual, nCameraPort, 0, 0));
    }
    code.push_back(BPF_STMT(kLoadHalfAfterIp, kUdpDestinationPort));
    code.push_back(BPF_JUMP(kJumpEqual, checks.nPort, 0, 0));
    const std::vector<sock_filter> gvsp = GvspHeaderFilter::checks(kUdpAfterIp, bExtendedIds);
    code.insert(code.end(), gvsp.begin(), gvsp.end());
    code.push_back(BPF_STMT(BPF_RET | BPF_K, checks.nAccept));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
    GvspHeaderFilter::jumpToRefusal(code);
    const sock_fprog program {static_cast<unsigned short>(code.size()), code.data()};
    if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
        qCWarning(lcGrabber, "the packet socket took no filter on the camera's source port: %s", std::strerror(errno));
        return false;
    }
    return true;
}

PacketFilter::Result PacketFilter::narrowToSource(uint32_t nCameraAddress, uint16_t nCameraPort, uint16_t nStreamPort, bool bExtendedIds)
{
    Result result = Result::NotFound;
    findOpenDescriptor([&](int fd) {
        if (!isPacketSocket(fd))
            return false;
        const Checks checks = checksOf(fd);
        if (!checks.bComplete || checks.nSource != nCameraAddress || checks.nPort != nStreamPort)
            return false;
        result = attach(fd, checks, nCameraPort, bExtendedIds) ? Result::Narrowed : Result::Refused;
        return true;
    });
    return result;
}
