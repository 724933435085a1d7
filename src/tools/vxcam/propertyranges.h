// CPropertyRanges: the exposure and gain ranges of a device, asked of the grabber library before the module opens it.
#pragma once

#include <QtCore/QLibrary>
#include <QtCore/QString>

#include <cstdint>

// The module answers nothing about the values it applies: an exposure the camera refuses is
// passed on and refused in silence, and a gain outside the camera's range is dropped. So
// that a host can say so, the tool opens the device once through the grabber library next
// to the module (libtisgrabber_x64.so, looked up by name as for the stream counters), reads
// the two ranges the module itself asks for, and closes it again before the module opens it.
// The library's grabbers are never released; this costs one grabber without a device.
class CPropertyRanges {
public:
    struct Range {
        bool bKnown = false;
        int32_t nMin = 0;
        int32_t nMax = 0;
        bool contains(int32_t nValue) const { return nValue >= nMin && nValue <= nMax; }
    };

    struct Ranges {
        Range exposure; // the library's own unit for it: microseconds
        Range gain;     // the camera's own units
    };

    explicit CPropertyRanges(const QString& modulePath);

    // False with the reason when the library lacks the calls or the device does not open;
    // a range the camera does not report stays unknown.
    bool read(const QString& deviceName, Ranges* pRanges, QString* pError);

private:
    using CreateFunction = void* (*)();
    using OpenFunction = int32_t (*)(void*, const char*);
    using CloseFunction = int32_t (*)(void*);
    using RangeFunction = int32_t (*)(void*, int32_t, int32_t*, int32_t*);

    bool resolve(QString* pError);

    QLibrary m_library;
    CreateFunction m_pCreate = nullptr;
    OpenFunction m_pOpen = nullptr;
    CloseFunction m_pClose = nullptr;
    RangeFunction m_pCameraRange = nullptr;
    RangeFunction m_pVideoRange = nullptr;
};
