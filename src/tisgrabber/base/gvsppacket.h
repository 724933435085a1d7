// SPDX-License-Identifier: LGPL-2.1-or-later
// Parsing of one GVSP datagram: its header (standard or extended), a leader's and a trailer's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

constexpr size_t kGvspStandardHeaderBytes = 8;
constexpr size_t kGvspExtendedHeaderBytes = 20;
// IP and UDP headers, which the negotiated packet size counts too.
constexpr uint32_t kGvspIpUdpBytes = 28;

enum GvspContent : uint8_t {
    kGvspLeader = 1,
    kGvspTrailer = 2,
    kGvspPayload = 3,
};

constexpr uint16_t kGvspStatusResent = 0x0100;
constexpr uint16_t kGvspStatusErrorBit = 0x8000;

struct GvspHeader {
    uint16_t nStatus = 0;
    bool bExtended = false;   // bit 31 of the info word
    uint8_t nContentType = 0; // bits 24-30 of the info word
    uint64_t nBlockId = 0;    // 16 bits in the standard header
    uint32_t nPacketId = 0;   // 24 bits in the standard header
    size_t nHeaderBytes = 0;  // where the data starts

    // Threads: any (pure).
    bool isError() const { return (nStatus & kGvspStatusErrorBit) != 0; }
};

// Null when the datagram is shorter than the header its info word names.
// Threads: any (pure; so are the parsers below).
std::optional<GvspHeader> parseGvspHeader(const uint8_t* pDatagram, size_t nLength);

struct GvspLeader {
    uint32_t nPayloadType = 0; // bits 0-13 the type, bit 14 chunks follow
    uint64_t nTimestamp = 0;   // the camera's ticks, when present
    bool bGeometry = false;    // pixel format, width and height were present
    uint32_t nPixelFormat = 0;
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
};

// pData: the leader's data, after the header. Null when even the payload type is missing;
// the geometry is read only where all of it is present.
// Threads: any (pure).
std::optional<GvspLeader> parseGvspLeader(const uint8_t* pData, size_t nLength);

struct GvspTrailer {
    uint32_t nPayloadType = 0;
    std::optional<uint32_t> nActualHeight; // an image trailer's, when it sends one
};

// pData: the trailer's data, after the header. Null when the payload type is missing.
// Threads: any (pure).
std::optional<GvspTrailer> parseGvspTrailer(const uint8_t* pData, size_t nLength);
