// AssemblyFeed: a GvspAssembler fed datagrams as the socket reader lands them, on a clock of the test's own.
#pragma once

#include "gvspassembler.h"
#include "gvspsender.h"

#include <cstdint>
#include <vector>

// Stands in for the reader and the kernel: each read plans the landings of as many datagrams
// as it takes, writes each datagram's header and data where the kernel would (the data into its
// planned landing, cut at the landing's room), and then hands them to the assembler in order.
// The frames handed on are recorded, their data checked against the sender's pattern.
class AssemblyFeed : private GvspAssembler::Output {
public:
    using Datagram = GvspSender::Datagram;

    struct Seen {
        GvspFrame frame;         // pData cleared: the assembler's again
        bool bDataRight = false; // the first nBytes hold the pattern of the frame's block
    };

    explicit AssemblyFeed(const GvspSender::Stream& stream, bool bResend = false, uint32_t nBuffers = 4);

    // One read of up to GvspAssembler::kMaxLandings datagrams, then the service of the frames.
    void read(const std::vector<Datagram>& datagrams);
    // All of them, nPerRead to a read.
    void feed(const std::vector<Datagram>& datagrams, size_t nPerRead);
    // Time passes with nothing read: frames time out, lost packets are asked for.
    void wait(uint32_t nMilliseconds);

    const std::vector<Seen>& seen() const { return m_seen; }
    const GvspAssembler::Counts& counts() const { return m_counts; }
    // Each resend request as (block, first, last).
    struct Request {
        uint64_t nBlockId;
        uint32_t nFirst;
        uint32_t nLast;
    };
    const std::vector<Request>& requests() const { return m_requests; }
    uint32_t dataBytes() const { return m_assembler.dataBytes(); }

private:
    void handOn(const GvspFrame& frame) override;
    void askResend(uint64_t nBlockId, uint32_t nFirst, uint32_t nLast) override;

    GvspAssembler::Counts m_counts;
    GvspAssembler m_assembler;
    GvspAssembler::Clock::time_point m_now;
    std::vector<Seen> m_seen;
    std::vector<Request> m_requests;
};

GvspAssembler::Config assemblyConfig(const GvspSender::Stream& stream, bool bResend, uint32_t nBuffers);
