// SPDX-License-Identifier: LGPL-2.1-or-later
// CLibraryDevice: a device opened in the grabber library next to the module, through its C calls, for the feature commands.
#pragma once

#include "tisgrabber.h"

#include <QtCore/QLibrary>
#include <QtCore/QString>

// features, get and set open the device in the grabber library itself, not through the
// module: the module's open writes the record's exposure, gain and format, which would change
// the very features they read. The library's open writes nothing but its stream set-up, and
// its close puts back what it changed. Closed, and the library closed, at destruction.
// Host thread.
class CLibraryDevice {
public:
    explicit CLibraryDevice(const QString& modulePath);
    ~CLibraryDevice();
    CLibraryDevice(const CLibraryDevice&) = delete;
    CLibraryDevice& operator=(const CLibraryDevice&) = delete;

    // False with one line saying why: no library beside the module, or the device did not open.
    bool open(const QString& deviceName, QString* pError);

private:
    QLibrary m_library;
    decltype(&IC_CloseVideoCaptureDevice) m_pClose = nullptr;
    decltype(&IC_CloseLibrary) m_pCloseLibrary = nullptr;
    HGRABBER m_hGrabber = nullptr;
    bool m_bInitialised = false;
};
