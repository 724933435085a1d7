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

}

namespace GvspHeaderFilter {

std::vector<sock_filter> checks(uint32_t nUdpOffset, bool bExtendedIds)
{
    const uint32_t nLeast = kUdpHeaderBytes + (bExtendedIds ? kExtendedHeaderBytes : kStandardHeaderBytes);
    return {
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, nUdpOffset + kUdpLength),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, nLeast, 0, 0),
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, nUdpOffset + kUdpHeaderBytes + kInfoWordTop),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kExtendedFlag),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, bExtendedIds ? kExtendedFlag : 0, 0, 0),
    };
}

void jumpToDrop(std::vector<sock_filter>& code)
{
    const auto nDrop = static_cast<unsigned>(code.size() - 1);
    for (unsigned i = 0; i < nDrop; ++i) {
        if (BPF_CLASS(code[i].code) != BPF_JMP)
            continue;
        const auto nToDrop = static_cast<uint8_t>(nDrop - i - 1);
        if (BPF_OP(code[i].code) == BPF_JSET)
            code[i].jt = nToDrop;
        else
            code[i].jf = nToDrop;
    }
}

// The whole datagram is kept: the filter's answer is how many of its bytes.
bool attachToUdpSocket(int fd, bool bExtendedIds)
{
    std::vector<sock_filter> code = checks(0, bExtendedIds);
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
    jumpToDrop(code);
    const sock_fprog program {static_cast<unsigned short>(code.size()), code.data()};
    if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
        qCWarning(lcGrabber, "the stream's socket took no filter on the GVSP header: %s", std::strerror(errno));
        return false;
    }
    return true;
}

}
