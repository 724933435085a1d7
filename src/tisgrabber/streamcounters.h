// StreamCounters: what became of the frames of one opened device's stream, and how it receives them.
#pragma once

#include <atomic>
#include <cstdint>

// Written by the stream thread and by the thread that starts a stream, read by any thread;
// each count on its own, relaxed.
struct StreamCounters {
    std::atomic<uint64_t> nCompleted {0};
    std::atomic<uint64_t> nIncomplete {0}; // arrived with packets missing or broken
    std::atomic<uint64_t> nLost {0};       // never reached a buffer: gaps in the frame ids
    std::atomic<uint32_t> nReceivePath {0}; // TIS_RECEIVE_PATH_* of the latest stream
    std::atomic<uint32_t> nPacketSocketFallbacks {0};
    std::atomic<uint32_t> nFreshStreams {0};
    std::atomic<uint64_t> nSocketBufferAsked {0};
    std::atomic<uint64_t> nSocketBufferGranted {0};
    std::atomic<uint64_t> nForeignPackets {0}; // stream packets from another sender than the camera
    // Set by the first stream of an open that got less buffer than asked, so it warns once.
    std::atomic<bool> bSmallBufferReported {false};
    std::atomic<uint64_t> nKernelDropped {0}; // datagrams the kernel dropped because the socket buffer was full
    std::atomic<uint64_t> nStrayBlocks {0}; // frames under a block id far outside the stream's window, set aside
};
