// CStreamCounters: the grabber library's stream counters, read only where the library offers them.
#pragma once

#include <QtCore/QLibrary>
#include <QtCore/QString>

#include <cstdint>

// TIS_GetStreamCounters is an extra of our Linux grabber library, outside the camera
// contract; it is looked up in libtisgrabber_x64.so next to the module, and its absence only
// means that the summary shows no library counters.
class CStreamCounters {
public:
    // The layout of the library's TIS_StreamCounters.
    struct Counters {
        uint64_t nCompleted = 0;
        uint64_t nIncomplete = 0;
        uint64_t nLost = 0;
    };

    explicit CStreamCounters(const QString& modulePath);

    // False when the library has no counters or the device is not open in it.
    bool read(const QString& deviceName, Counters* pCounters) const;

private:
    using ReadFunction = int32_t (*)(const char*, Counters*);

    QLibrary m_library;
    ReadFunction m_pRead = nullptr;
};
