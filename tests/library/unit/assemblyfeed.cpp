// SPDX-License-Identifier: LGPL-2.1-or-later
// AssemblyFeed: a GvspAssembler fed datagrams as the socket reader lands them, on a clock of the test's own.
#include "assemblyfeed.h"

#include <algorithm>
#include <array>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <chrono>
#include <cstring>

GvspAssembler::Config assemblyConfig(const GvspSender::Stream& stream, bool bResend, uint32_t nBuffers)
{
    GvspAssembler::Config config;
    config.nPayloadBytes = stream.nPayloadBytes;
    config.nPacketBytes = stream.nPacketBytes;
    config.bExtendedIds = stream.bExtendedIds;
    config.nBuffers = nBuffers;
    config.bResend = bResend;
    return config;
}

namespace {

// What the kernel does with a message: its bytes one after another across the iovecs, cut
// where they end; the segment size of a train in a control message.
void land(msghdr& message, unsigned& nLength, const std::vector<uint8_t>& bytes, size_t nSegment)
{
    size_t nCopied = 0;
    for (size_t i = 0; i < message.msg_iovlen && nCopied < bytes.size(); ++i) {
        const size_t nBytes = std::min(message.msg_iov[i].iov_len, bytes.size() - nCopied);
        std::memcpy(message.msg_iov[i].iov_base, bytes.data() + nCopied, nBytes);
        nCopied += nBytes;
    }
    nLength = static_cast<unsigned>(nCopied);
    message.msg_flags = nCopied < bytes.size() ? MSG_TRUNC : 0;
    if (nSegment == 0) {
        message.msg_controllen = 0;
        return;
    }
    cmsghdr* pHeader = CMSG_FIRSTHDR(&message);
    pHeader->cmsg_level = SOL_UDP;
    pHeader->cmsg_type = UDP_GRO;
    pHeader->cmsg_len = CMSG_LEN(sizeof(int));
    const int nSize = static_cast<int>(nSegment);
    std::memcpy(CMSG_DATA(pHeader), &nSize, sizeof nSize);
    message.msg_controllen = CMSG_SPACE(sizeof(int));
}

}

AssemblyFeed::AssemblyFeed(const GvspSender::Stream& stream, bool bResend, uint32_t nBuffers)
    : m_assembler(assemblyConfig(stream, bResend, nBuffers), *this, m_counts)
    , m_layout(m_assembler)
    , m_now(GvspAssembler::Clock::time_point() + std::chrono::hours(1))
{
}

void AssemblyFeed::read(const std::vector<std::vector<Datagram>>& messages)
{
    const unsigned nCount = static_cast<unsigned>(std::min<size_t>(messages.size(), GvspReadLayout::kMessages));
    m_layout.prepare(nCount, false);
    for (unsigned n = 0; n < nCount; ++n) {
        std::vector<uint8_t> bytes;
        for (const Datagram& datagram : messages[n])
            bytes.insert(bytes.end(), datagram.begin(), datagram.end());
        const size_t nSegment = messages[n].size() > 1 ? messages[n].front().size() : 0;
        mmsghdr& message = m_layout.messages()[n];
        land(message.msg_hdr, message.msg_len, bytes, nSegment);
    }
    m_now += std::chrono::microseconds(20);
    for (unsigned n = 0; n < nCount; ++n)
        m_layout.take(n, m_now);
    m_layout.finishRead(nCount);
    m_assembler.service(m_now, nCount < GvspReadLayout::kMessages);
}

std::vector<std::vector<AssemblyFeed::Datagram>> AssemblyFeed::trains(const std::vector<Datagram>& datagrams, size_t nPerTrain)
{
    std::vector<std::vector<Datagram>> all;
    size_t nBytes = 0;
    for (const Datagram& datagram : datagrams) {
        const bool bJoins = !all.empty() && all.back().size() < nPerTrain && datagram.size() <= all.back().front().size()
            && all.back().back().size() == all.back().front().size() && nBytes + datagram.size() <= GvspReadLayout::kTrainBytes
            && !datagram.empty();
        if (!bJoins) {
            all.emplace_back();
            nBytes = 0;
        }
        all.back().push_back(datagram);
        nBytes += datagram.size();
    }
    return all;
}

void AssemblyFeed::feed(const std::vector<Datagram>& datagrams, size_t nPerRead, size_t nPerTrain)
{
    const std::vector<std::vector<Datagram>> messages = trains(datagrams, std::max<size_t>(nPerTrain, 1));
    for (size_t nFirst = 0; nFirst < messages.size(); nFirst += nPerRead) {
        const size_t nEnd = std::min(messages.size(), nFirst + nPerRead);
        read({messages.begin() + static_cast<std::ptrdiff_t>(nFirst), messages.begin() + static_cast<std::ptrdiff_t>(nEnd)});
    }
}

void AssemblyFeed::wait(uint32_t nMilliseconds)
{
    for (uint32_t n = 0; n < nMilliseconds; ++n) {
        m_now += std::chrono::milliseconds(1);
        m_assembler.service(m_now, true);
    }
}

void AssemblyFeed::handOn(const GvspFrame& frame)
{
    Seen seen;
    seen.frame = frame;
    seen.bDataRight = frame.nBytes <= frame.nBufferBytes;
    for (size_t n = 0; seen.bDataRight && n < frame.nBytes; ++n)
        seen.bDataRight = frame.pData[n] == GvspSender::patternByte(frame.nBlockId, n);
    seen.frame.pData = nullptr;
    m_seen.push_back(seen);
}

void AssemblyFeed::askResend(uint64_t nBlockId, uint32_t nFirst, uint32_t nLast)
{
    m_requests.push_back({nBlockId, nFirst, nLast});
}
