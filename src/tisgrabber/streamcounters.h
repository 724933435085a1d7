// StreamCounters: what became of the frames of one opened device's stream.
#pragma once

#include <atomic>
#include <cstdint>

// Written by the stream thread, read by any thread; each count on its own, relaxed.
struct StreamCounters {
    std::atomic<uint64_t> nCompleted {0};
    std::atomic<uint64_t> nIncomplete {0}; // arrived with packets missing or broken
    std::atomic<uint64_t> nLost {0};       // never reached a buffer: gaps in the frame ids
};
