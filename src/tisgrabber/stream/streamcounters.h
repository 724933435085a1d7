// SPDX-License-Identifier: LGPL-2.1-or-later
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
    // The packets of every stream of the open, as its receivers count them (PacketTally).
    std::atomic<uint64_t> nPacketsReceived {0};  // stream packets of the camera's taken in
    std::atomic<uint64_t> nPacketsMissing {0};   // never came, after any resend
    std::atomic<uint64_t> nResendRequests {0};   // resend requests sent to the camera
    std::atomic<uint64_t> nPacketsResent {0};    // resent packets that came back
    std::atomic<uint64_t> nPacketsRecovered {0}; // resent packets that filled a hole of a frame
    std::atomic<uint64_t> nPacketsLate {0};      // came after their frame was done or given up, or twice
    std::atomic<uint64_t> nErrorPackets {0};     // an error status from the camera (bit 15)
    std::atomic<uint64_t> nKernelDropped {0};    // dropped by the kernel: the socket buffer was full
    // TIS_PACKETS_* of the counts above that the latest stream's receiver keeps.
    std::atomic<uint32_t> nPacketsCounted {0};
    // Set by the first stream of an open that got less buffer than asked, so it warns once.
    std::atomic<bool> bSmallBufferReported {false};
    std::atomic<uint32_t> nPacketBytes {0};       // the stream packet size chosen at open
    std::atomic<uint32_t> nPacketSizeFoundBy {0}; // TIS_PACKET_SIZE_*: how it was chosen
    std::atomic<uint32_t> nPacketDelayTicks {0};  // the packet delay the bandwidth budget last wrote
    std::atomic<uint32_t> nInterfaceMtu {0};      // of the host's interface that reaches the camera
    // The incomplete frames by why they broke (FrameBreak); they add up to nIncomplete.
    std::atomic<uint64_t> nFramesMissingPackets {0}; // packets never came
    std::atomic<uint64_t> nFramesSpoiltPackets {0};  // a packet came that does not fit the frame
    std::atomic<uint64_t> nFramesUnlikeLeader {0};   // the data does not hold the image the leader claims
    std::atomic<uint64_t> nStrayBlocks {0}; // frames under a block id far outside the stream's window, set aside
    std::atomic<uint32_t> nInterfaceIndex {0}; // the host's interface that reaches the camera (if_nametoindex); 0 on none
};
