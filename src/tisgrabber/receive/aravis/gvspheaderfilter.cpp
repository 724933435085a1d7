// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspHeaderFilter: the kernel's check that a datagram is a GVSP packet of the stream's header kind, for Aravis's sockets.
#include "gvspheaderfilter.h"

#include "logging.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kUdpLength = 4;  // in the UDP header, its own 8 bytes included
constexpr uint32_t kUdpHeaderBytes = 8;
constexpr uint32_t kStandardHeaderBytes = 8;
constexpr uint32_t kExtendedHeaderBytes = 20;
constexpr uint32_t kInfoWordTop = 4; // the GVSP byte whose top bit is the extended-id flag
constexpr uint32_t kExtendedFlag = 0x80;
constexpr uint32_t kContentBits = 0x7F;
constexpr uint32_t kFirstImageContent = 1; // leader
constexpr uint32_t kLastImageContent = 3;  // payload

}

namespace GvspHeaderFilter {

std::vector<sock_filter> checks(uint32_t nUdpOffset, bool bExtendedIds)
{
    const uint32_t nLeast = kUdpHeaderBytes + (bExtendedIds ? kExtendedHeaderBytes : kStandardHeaderBytes);
    const uint32_t nInfoWordTop = nUdpOffset + kUdpHeaderBytes + kInfoWordTop;
    return {
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, nUdpOffset + kUdpLength),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, nLeast, 0, 0),
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, nInfoWordTop),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kExtendedFlag),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, bExtendedIds ? kExtendedFlag : 0, 0, 0),
        // Content 1 to 3 (leader, trailer, payload): at least 1, and below 4, which carries
        // into bit 7 once 124 is added (classic BPF has no jump on less than).
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, nInfoWordTop),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kContentBits),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kFirstImageContent, 0, 0),
        BPF_STMT(BPF_ALU | BPF_ADD | BPF_K, 0x80 - (kLastImageContent + 1)),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0x80),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 0),
    };
}

void jumpToRefusal(std::vector<sock_filter>& code)
{
    const auto nRefusal = static_cast<unsigned>(code.size() - 1);
    for (unsigned i = 0; i < nRefusal; ++i) {
        if (BPF_CLASS(code[i].code) != BPF_JMP)
            continue;
        const auto nToRefusal = static_cast<uint8_t>(nRefusal - i - 1);
        if (BPF_OP(code[i].code) == BPF_JSET)
            code[i].jt = nToRefusal;
        else
            code[i].jf = nToRefusal;
    }
}

// The filter's answer is how many of the datagram's bytes the socket keeps, the UDP header's 8
// at the least: a datagram refused reaches Aravis empty, which it takes for none of a frame's
// and counts as ignored, so it shows in the counters rather than vanish in the kernel. (The
// kernel has checked the UDP checksum before a socket filter runs.)
bool attachToUdpSocket(int fd, bool bExtendedIds)
{
    constexpr uint32_t kWhole = 0xFFFFFFFF;
    constexpr uint32_t kHeaderOnly = 1;
    std::vector<sock_filter> code = checks(0, bExtendedIds);
    code.push_back(BPF_STMT(BPF_RET | BPF_K, kWhole));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, kHeaderOnly));
    jumpToRefusal(code);
    const sock_fprog program {static_cast<unsigned short>(code.size()), code.data()};
    if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
        qCWarning(lcGrabber, "the stream's socket took no filter on the GVSP header: %s", std::strerror(errno));
        return false;
    }
    return true;
}

}
