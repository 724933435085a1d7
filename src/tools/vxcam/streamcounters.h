// CStreamCounters: the grabber library's stream counters, read only where the library offers them.
#pragma once

#include "tisgrabberstats.h"

#include <QtCore/QLibrary>
#include <QtCore/QString>

#include <cstdint>

// TIS_GetStreamCounters is an extra of our Linux grabber library, outside the camera
// contract; it is looked up in libtisgrabber_x64.so next to the module, and its absence only
// means that the summary shows no library counters. The struct is the library's own header.
class CStreamCounters {
public:
    using Counters = TIS_StreamCounters;

    explicit CStreamCounters(const QString& modulePath);

    // False when the library has no counters or the device is not open in it.
    bool read(const QString& deviceName, Counters* pCounters) const;

    // "packet socket", "UDP socket", or "none" before a stream started.
    static QString receivePathText(uint32_t nReceivePath);
    // Why the path is what it is, when the library had to change course; empty otherwise.
    static QString receivePathNote(const Counters& counters);
    // The summary's words on the socket buffer: granted, and what was asked when that is less.
    static QString socketBufferText(const Counters& counters);

private:
    using ReadFunction = int32_t (*)(const char*, Counters*);

    QLibrary m_library;
    ReadFunction m_pRead = nullptr;
};
