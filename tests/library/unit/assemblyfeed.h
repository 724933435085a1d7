// SPDX-License-Identifier: LGPL-2.1-or-later
// AssemblyFeed: a GvspAssembler fed datagrams and GRO trains through the reader's layout, as the kernel lands them, on a clock of the test's own.
#pragma once

#include "gvspassembler.h"
#include "gvspreadlayout.h"
#include "gvspsender.h"

#include <cstdint>
#include <vector>

// Stands in for the socket and the reader: each read lays out its messages with the reader's
// GvspReadLayout, writes each message's bytes across its iovecs as the kernel does (a datagram,
// or a train of datagrams one after another with its segment size in a UDP_GRO control
// message), and hands the messages to the assembler through the layout, in order. The frames
// handed on are recorded, their data checked against the sender's pattern.
class AssemblyFeed : private GvspAssembler::Output {
public:
    using Datagram = GvspSender::Datagram;

    struct Seen {
        GvspFrame frame;         // pData cleared: the assembler's again
        bool bDataRight = false; // the first nBytes hold the pattern of the frame's block
    };

    explicit AssemblyFeed(const GvspSender::Stream& stream, bool bResend = false, uint32_t nBuffers = 4);

    // One read of up to GvspReadLayout::kMessages messages, each a datagram or a train of them,
    // then the service of the frames.
    void read(const std::vector<std::vector<Datagram>>& messages);
    // All of them, each its own message, nPerRead messages to a read; with nPerTrain above 1,
    // as GRO coalesces them: up to nPerTrain datagrams of one size to a message, a shorter one
    // closing it.
    void feed(const std::vector<Datagram>& datagrams, size_t nPerRead, size_t nPerTrain = 1);
    // The trains GRO would make of the datagrams.
    static std::vector<std::vector<Datagram>> trains(const std::vector<Datagram>& datagrams, size_t nPerTrain);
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
    const GvspReadLayout& layout() const { return m_layout; }

private:
    void handOn(const GvspFrame& frame) override;
    void askResend(uint64_t nBlockId, uint32_t nFirst, uint32_t nLast) override;

    GvspAssembler::Counts m_counts;
    GvspAssembler m_assembler;
    GvspReadLayout m_layout;
    GvspAssembler::Clock::time_point m_now;
    std::vector<Seen> m_seen;
    std::vector<Request> m_requests;
};

GvspAssembler::Config assemblyConfig(const GvspSender::Stream& stream, bool bResend, uint32_t nBuffers);
