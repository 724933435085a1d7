// SPDX-License-Identifier: LGPL-2.1-or-later
// CLibraryDevice: a device opened in the grabber library next to the module, through its C calls, for the feature commands.
#include "librarydevice.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

CLibraryDevice::CLibraryDevice(const QString& modulePath)
    : m_library(QFileInfo(modulePath).absoluteDir().filePath(QStringLiteral("libtisgrabber_x64.so")))
{
}

CLibraryDevice::~CLibraryDevice()
{
    if (m_hGrabber != nullptr)
        m_pClose(m_hGrabber);
    if (m_bInitialised)
        m_pCloseLibrary();
}

bool CLibraryDevice::open(const QString& deviceName, QString* pError)
{
    if (!m_library.load()) {
        *pError = QStringLiteral("no grabber library beside the module: %1").arg(m_library.errorString());
        return false;
    }
    const auto pInit = reinterpret_cast<decltype(&IC_InitLibrary)>(m_library.resolve("IC_InitLibrary"));
    const auto pCreate = reinterpret_cast<decltype(&IC_CreateGrabber)>(m_library.resolve("IC_CreateGrabber"));
    const auto pOpen = reinterpret_cast<decltype(&IC_OpenDevByUniqueName)>(m_library.resolve("IC_OpenDevByUniqueName"));
    m_pClose = reinterpret_cast<decltype(m_pClose)>(m_library.resolve("IC_CloseVideoCaptureDevice"));
    m_pCloseLibrary = reinterpret_cast<decltype(m_pCloseLibrary)>(m_library.resolve("IC_CloseLibrary"));
    if (pInit == nullptr || pCreate == nullptr || pOpen == nullptr || m_pClose == nullptr || m_pCloseLibrary == nullptr) {
        *pError = QStringLiteral("the grabber library %1 lacks its open and close calls").arg(m_library.fileName());
        return false;
    }
    m_bInitialised = pInit(nullptr) == IC_SUCCESS;
    HGRABBER hGrabber = m_bInitialised ? pCreate() : nullptr;
    if (hGrabber == nullptr || pOpen(hGrabber, deviceName.toLocal8Bit().constData()) != IC_SUCCESS) {
        *pError = QStringLiteral("cannot open device %1").arg(deviceName);
        return false;
    }
    m_hGrabber = hGrabber;
    return true;
}
