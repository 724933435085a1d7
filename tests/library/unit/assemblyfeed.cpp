// AssemblyFeed: a GvspAssembler fed datagrams as the socket reader lands them, on a clock of the test's own.
#include "assemblyfeed.h"

#include <algorithm>
#include <array>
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

AssemblyFeed::AssemblyFeed(const GvspSender::Stream& stream, bool bResend, uint32_t nBuffers)
    : m_assembler(assemblyConfig(stream, bResend, nBuffers), *this, m_counts)
    , m_now(GvspAssembler::Clock::time_point() + std::chrono::hours(1))
{
}

void AssemblyFeed::read(const std::vector<Datagram>& datagrams)
{
    const unsigned nCount = static_cast<unsigned>(std::min<size_t>(datagrams.size(), GvspAssembler::kMaxLandings));
    const size_t nHeaderBytes = m_assembler.headerBytes();
    m_assembler.planLandings(nCount, false);
    std::vector<std::array<uint8_t, kGvspExtendedHeaderBytes>> headers(nCount);
    for (unsigned n = 0; n < nCount; ++n) {
        const Datagram& datagram = datagrams[n];
        const size_t nHeader = std::min(datagram.size(), nHeaderBytes);
        const size_t nData = std::min<size_t>(datagram.size() - nHeader, m_assembler.dataBytes());
        if (nHeader > 0) // an empty datagram has no bytes to copy, nor an address for them
            std::memcpy(headers[n].data(), datagram.data(), nHeader);
        if (nData > 0)
            std::memcpy(m_assembler.landing(n), datagram.data() + nHeader, nData);
    }
    m_now += std::chrono::microseconds(20);
    for (unsigned n = 0; n < nCount; ++n) {
        GvspAssembler::Datagram landed;
        landed.pHeader = headers[n].data();
        landed.pData = m_assembler.landing(n);
        landed.nLength = std::min(datagrams[n].size(), nHeaderBytes + m_assembler.dataBytes());
        landed.bTruncated = datagrams[n].size() > nHeaderBytes + m_assembler.dataBytes();
        m_assembler.take(landed, static_cast<int>(n), n + 1, m_now);
    }
    m_assembler.service(m_now, nCount < GvspAssembler::kMaxLandings);
}

void AssemblyFeed::feed(const std::vector<Datagram>& datagrams, size_t nPerRead)
{
    for (size_t nFirst = 0; nFirst < datagrams.size(); nFirst += nPerRead) {
        const size_t nEnd = std::min(datagrams.size(), nFirst + nPerRead);
        read({datagrams.begin() + static_cast<std::ptrdiff_t>(nFirst), datagrams.begin() + static_cast<std::ptrdiff_t>(nEnd)});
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
