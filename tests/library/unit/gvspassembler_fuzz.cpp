// SPDX-License-Identifier: LGPL-2.1-or-later
// Random streams of spoilt, reordered, repeated and lost GVSP datagrams, alone or in GRO trains, fed to GvspAssembler, under a time bound and a printed seed.
#include "assemblyfeed.h"
#include "fuzzsettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Datagram = GvspSender::Datagram;

constexpr double kDefaultSeconds = 10.0;

// One stream of random shape: header kind, packet size, payload size, frames in progress, resend.
struct Shape {
    GvspSender::Stream stream;
    uint32_t nBuffers = 4;
    bool bResend = false;
    uint64_t nFirstBlockId = 1;
    size_t nFrames = 0;
};

class Fuzzer {
public:
    explicit Fuzzer(uint64_t nSeed) : m_random(nSeed) {}

    Shape shape()
    {
        Shape shape;
        shape.stream.bExtendedIds = chance(0.3);
        shape.stream.nPacketBytes = pick(64, 9000);
        shape.stream.nPayloadBytes = pick(1, 200000);
        // Standard ids: no more packets than a frame may count, and few enough to stay quick.
        while (shape.stream.nPayloadBytes / GvspSender::dataBytesPerPacket(shape.stream) > 4000)
            shape.stream.nPayloadBytes /= 2;
        shape.nBuffers = pick(2, 8);
        shape.bResend = chance(0.3);
        shape.nFirstBlockId = shape.stream.bExtendedIds ? m_random() : pick(1, 65535);
        shape.nFrames = pick(1, 10);
        return shape;
    }

    // The frames' datagrams spoilt at random; the blocks any spoilt datagram may claim are dirty.
    std::vector<Datagram> datagrams(const Shape& shape, std::set<uint64_t>& dirty)
    {
        std::vector<Datagram> all;
        uint64_t nBlockId = shape.nFirstBlockId;
        const double dSpoil = chance(0.5) ? 0.0 : 0.05;
        for (size_t f = 0; f < shape.nFrames; ++f) {
            for (Datagram datagram : GvspSender::framePackets(shape.stream, nBlockId)) {
                if (chance(dSpoil)) {
                    dirty.insert(nBlockId);
                    if (!spoil(datagram, shape.stream))
                        continue;
                    claimed(datagram, dirty);
                }
                all.push_back(datagram);
                if (chance(dSpoil))
                    all.push_back(all.back());
            }
            nBlockId = !shape.stream.bExtendedIds && nBlockId == 65535 ? 1 : nBlockId + 1;
        }
        for (size_t n = 0; n + 1 < all.size(); ++n)
            if (chance(dSpoil))
                std::swap(all[n], all[std::min(all.size() - 1, n + pick(1, 80))]);
        return all;
    }

    // Reads of random sizes, of datagrams or of GRO trains of random length, now and then a pause.
    void feed(AssemblyFeed& feed, const std::vector<Datagram>& datagrams)
    {
        const size_t nPerTrain = chance(0.4) ? 1 : pick(2, 64);
        const std::vector<std::vector<Datagram>> messages = AssemblyFeed::trains(datagrams, nPerTrain);
        size_t nFirst = 0;
        while (nFirst < messages.size()) {
            const size_t nEnd = std::min(messages.size(), nFirst + pick(1, GvspReadLayout::kMessages));
            feed.read({messages.begin() + static_cast<std::ptrdiff_t>(nFirst), messages.begin() + static_cast<std::ptrdiff_t>(nEnd)});
            nFirst = nEnd;
            if (chance(0.05))
                feed.wait(pick(1, 40));
        }
        feed.wait(300);
    }

private:
    // False: the datagram is lost.
    bool spoil(Datagram& datagram, const GvspSender::Stream& stream)
    {
        const size_t nHeader = stream.bExtendedIds ? 20 : 8;
        switch (pick(0, 6)) {
        case 0:
            return false;
        case 1:
            datagram.resize(pick(0, datagram.size()));
            return true;
        case 2:
            datagram.resize(datagram.size() + pick(1, 200), static_cast<uint8_t>(m_random()));
            return true;
        case 3:
            if (!datagram.empty())
                datagram[pick(0, std::min(datagram.size(), nHeader) - 1)] = static_cast<uint8_t>(m_random());
            return true;
        case 4:
            if (datagram.size() >= 8)
                datagram[4] = static_cast<uint8_t>((datagram[4] & 0x80) | pick(0, 8)); // content type
            return true;
        case 5:
            if (datagram.size() >= nHeader) // another packet id
                datagram[nHeader - 1] = static_cast<uint8_t>(m_random());
            return true;
        default:
            if (datagram.size() >= 2)
                datagram[0] = static_cast<uint8_t>(m_random()); // status
            return true;
        }
    }

    // Both header kinds' block id of a datagram, as the assembler may read it.
    static void claimed(const Datagram& datagram, std::set<uint64_t>& dirty)
    {
        if (datagram.size() >= 4)
            dirty.insert((uint64_t {datagram[2]} << 8) | datagram[3]);
        if (datagram.size() >= 16) {
            uint64_t nBlockId = 0;
            for (size_t n = 8; n < 16; ++n)
                nBlockId = (nBlockId << 8) | datagram[n];
            dirty.insert(nBlockId);
        }
    }

    bool chance(double dProbability) { return std::bernoulli_distribution(dProbability)(m_random); }
    size_t pick(size_t nLow, size_t nHigh) { return std::uniform_int_distribution<size_t>(nLow, nHigh)(m_random); }

    std::mt19937_64 m_random;
};

// Catches writes outside a frame buffer or the scratch (AddressSanitizer, in CI), a frame
// handed on with more bytes than its buffer or called complete with a packet missing, and the
// bytes of one block reaching another block's frame, whatever the stream's shape and faults.
TEST(GvspAssemblerFuzz, NoStreamOfDatagramsBreaksTheFrames)
{
    const FuzzSettings settings = FuzzSettings::fromEnvironment(kDefaultSeconds);
    std::printf("assembler fuzz: seed %llu for %.0f s; replay with VXCAM_FUZZ_SEED=%llu VXCAM_FUZZ_SECONDS=%.0f\n",
                static_cast<unsigned long long>(settings.nSeed), settings.dSeconds, static_cast<unsigned long long>(settings.nSeed),
                settings.dSeconds);
    SCOPED_TRACE("seed " + std::to_string(settings.nSeed));
    Fuzzer fuzzer(settings.nSeed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(settings.dSeconds);
    size_t nStreams = 0;
    size_t nFrames = 0;
    while (std::chrono::steady_clock::now() < end && !HasFailure()) {
        const Shape shape = fuzzer.shape();
        std::set<uint64_t> dirty;
        const std::vector<Datagram> datagrams = fuzzer.datagrams(shape, dirty);
        AssemblyFeed feed(shape.stream, shape.bResend, shape.nBuffers);
        fuzzer.feed(feed, datagrams);
        for (const AssemblyFeed::Seen& seen : feed.seen()) {
            const GvspFrame& frame = seen.frame;
            SCOPED_TRACE("stream " + std::to_string(nStreams) + ", block " + std::to_string(frame.nBlockId));
            EXPECT_LE(frame.nBytes, frame.nBufferBytes);
            if (frame.bComplete) {
                EXPECT_EQ(frame.nMissingPackets, 0u);
                EXPECT_TRUE(frame.bLeader && frame.bTrailer);
            }
            if (dirty.count(frame.nBlockId) == 0) {
                EXPECT_TRUE(seen.bDataRight);
            }
        }
        nFrames += feed.seen().size();
        ++nStreams;
    }
    std::printf("assembler fuzz: %zu streams, %zu frames handed on\n", nStreams, nFrames);
    EXPECT_GT(nStreams, 0u);
}

}
