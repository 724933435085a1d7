// SPDX-License-Identifier: LGPL-2.1-or-later
// ReceivePath: the three ways the library receives a stream, as a test's table of cases names them.
#pragma once

#include "tisgrabberstats.h"

#include <cstdint>
#include <ostream>

struct ReceivePath {
    const char* szName;
    const char* szReceiver; // as TISGRABBER_RECEIVER names it
    uint32_t nReceivePath;  // as the stream counters tell it
};

inline constexpr ReceivePath kReceivePaths[] = {
    {"Own", "gvsp", TIS_RECEIVE_PATH_GVSP},
    {"Udp", "udp", TIS_RECEIVE_PATH_UDP},
    {"Packet", "packet", TIS_RECEIVE_PATH_PACKET},
};

// Failures name the case, not its bytes.
inline void PrintTo(const ReceivePath& path, std::ostream* pStream)
{
    *pStream << path.szName;
}
