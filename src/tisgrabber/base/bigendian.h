// SPDX-License-Identifier: LGPL-2.1-or-later
// Big-endian fields of the GigE Vision protocols, read from and written to bytes.
#pragma once

#include <cstdint>

// Threads: any (the caller's bytes only).
inline uint16_t readBigEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Threads: any (the caller's bytes only).
inline uint32_t readBigEndian32(const uint8_t* p)
{
    return (uint32_t {readBigEndian16(p)} << 16) | readBigEndian16(p + 2);
}

// Threads: any (the caller's bytes only).
inline uint64_t readBigEndian64(const uint8_t* p)
{
    return (uint64_t {readBigEndian32(p)} << 32) | readBigEndian32(p + 4);
}

// Threads: any (the caller's bytes only).
inline void writeBigEndian16(uint8_t* p, uint16_t nValue)
{
    p[0] = static_cast<uint8_t>(nValue >> 8);
    p[1] = static_cast<uint8_t>(nValue);
}

// Threads: any (the caller's bytes only).
inline void writeBigEndian32(uint8_t* p, uint32_t nValue)
{
    writeBigEndian16(p, static_cast<uint16_t>(nValue >> 16));
    writeBigEndian16(p + 2, static_cast<uint16_t>(nValue));
}

// Threads: any (the caller's bytes only).
inline void writeBigEndian64(uint8_t* p, uint64_t nValue)
{
    writeBigEndian32(p, static_cast<uint32_t>(nValue >> 32));
    writeBigEndian32(p + 4, static_cast<uint32_t>(nValue));
}
