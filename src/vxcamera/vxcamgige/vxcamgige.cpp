// SPDX-License-Identifier: LGPL-2.1-or-later
// The module's entry points, its registry, and the construction and destruction of CCameraGige.
#include "vxcamgige.h"

#include "cameragige.h"
#include "modulelog.h"
#include "tisgrabber.h"
#include "vxnames.h"

#include <QtCore/QMutexLocker>

#include <limits>
#include <new>

bool g_bSdkReady = false;
CLockedList<ICameraObject> g_lstCameras(true);

namespace {

// Caller holds the registry's lock.
bool EnsureLibraryReady()
{
    if (!g_bSdkReady)
        g_bSdkReady = IC_InitLibrary(nullptr) == 1;
    return g_bSdkReady;
}

} // namespace

// Nothing thrown inside may reach the host, which is not necessarily C++ at all.
VXCAM_EXPORT ICameraObject* Camera_Create(CameraParam* pParam, ICameraObserver* pObserver)
{
    try {
        if (pParam == nullptr) {
            qCDebug(vxLog, "Camera_Create: no parameter record, no camera made");
            return nullptr;
        }
        QMutexLocker locker(&g_lstCameras.mutex());
        if (!EnsureLibraryReady())
            return nullptr;
        auto* pCamera = new CCameraGige(pParam, pObserver);
        g_lstCameras.append(pCamera);
        return pCamera;
    } catch (...) {
        return nullptr;
    }
}

// The pointer is claimed under the lock, so only a registered object is destroyed and only
// once; it is destroyed outside the lock, since a camera that was left running waits there
// for its last delivery. Every registered object is a CCameraGige. A deletion from inside the
// camera's own OnCameraFrame leaves the freeing to the frame path, after the observer. The emptiness test and the clearing of the flag form one critical
// section, so no creation can come between them.
VXCAM_EXPORT void Camera_Delete(ICameraObject* pCamera)
{
    try {
        bool bRegistered = false;
        if (pCamera != nullptr) {
            QMutexLocker locker(&g_lstCameras.mutex());
            bRegistered = g_lstCameras.removeOne(pCamera);
        }
        if (bRegistered && !static_cast<CCameraGige*>(pCamera)->DeleteAfterDelivery())
            delete pCamera;
        QMutexLocker locker(&g_lstCameras.mutex());
        if (g_lstCameras.isEmpty())
            g_bSdkReady = false;
    } catch (...) {
    }
}

CCameraGige::CCameraGige(CameraParam* pParam, ICameraObserver* pObserver)
    : ICameraObject(pParam, pObserver)
    , m_pObserver(pObserver)
    , m_hGrabber(nullptr)
    , m_nExposureMin(0)
    , m_nExposureMax(0)
    , m_nLastExposure(std::numeric_limits<int32_t>::max())
    , m_nLastGain(std::numeric_limits<int32_t>::max())
    , m_idDeliveringThread(std::thread::id())
{
}

// A host that deleted without closing would leave the library calling into freed memory, so
// a camera still open or running is closed here first. A camera closed from inside its own
// delivery may still be in it when another thread deletes it: the memory waits for that
// delivery to end. After a proper close with no delivery in progress this does nothing.
CCameraGige::~CCameraGige()
{
    qCDebug(vxLog, "~CCameraGige");
    if (m_bOpened || m_bRunning)
        CCameraGige::ICloseCamera();
    WaitWhileBusy();
}

void CCameraGige::IReservedA() {}

void CCameraGige::IReservedB() {}
