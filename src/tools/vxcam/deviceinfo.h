// SPDX-License-Identifier: LGPL-2.1-or-later
// CDeviceInfo: what a listed device tells of itself, as the grabber library gives it, and its description.
#pragma once

#include "tisgrabberdevices.h"

#include <QtCore/QList>
#include <QtCore/QString>

// TIS_GetDeviceInfo is an extra of our grabber library, read through CLibraryExtras; it
// answers for the list of the library's last discovery, the one the module's list just made.
// Without it a device is its name alone.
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

    // The library's fields, the device's own bytes, made safe to show.
    static Device fromLibrary(const TIS_DeviceInfo& info);
    // "vendor V, model M, serial S, address A, MAC X", each unknown one shown as "-".
    static QString describe(const Device& device);
    // The device of this name among those the library described; the name alone where it
    // described none.
    static Device named(const QList<Device>& devices, const QString& deviceName);
};
