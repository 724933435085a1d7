// SPDX-License-Identifier: LGPL-2.1-or-later
// CStreamCounters: the grabber library's stream counters and the words the tool shows for them.
#pragma once

#include "tisgrabberstats.h"

#include <QtCore/QString>

#include <cstdint>

// The counters are read through CLibraryExtras; without them the summary shows no library
// counters. The struct is the library's own header.
class CStreamCounters {
public:
    using Counters = TIS_StreamCounters;

    // "packet socket", "UDP socket", or "none" before a stream started.
    static QString receivePathText(uint32_t nReceivePath);
    // Why the path is what it is, when the library had to change course; empty otherwise.
    static QString receivePathNote(const Counters& counters);
    // The summary's words on the socket buffer: granted, and what was asked when that is less.
    static QString socketBufferText(const Counters& counters);
};
