// CDeviceInfo: what the listed devices tell of themselves, asked of the grabber library by name.
#pragma once

#include "tisgrabberdevices.h"

#include <QtCore/QLibrary>
#include <QtCore/QList>
#include <QtCore/QString>

// TIS_GetDeviceInfo is an extra of our grabber library, looked up in libtisgrabber_x64.so
// next to the module as the stream counters are; it answers for the list of the library's
// last discovery, the one the module's list just made. Without it a device is its name alone.
class CDeviceInfo {
public:
    struct Device {
        QString strName;
        QString strVendor;
        QString strModel;
        QString strSerial;
        QString strAddress;
        QString strMac;
    };

    explicit CDeviceInfo(const QString& modulePath);

    bool isOffered() const { return m_pInfo != nullptr; }
    // The devices of the library's last list, in its order; empty without the call.
    QList<Device> devices() const;
    // "vendor V, model M, serial S, address A, MAC X", each unknown one shown as "-".
    static QString describe(const Device& device);

private:
    using InfoFunction = int32_t (*)(int32_t, TIS_DeviceInfo*);

    QLibrary m_library;
    InfoFunction m_pInfo = nullptr;
};
