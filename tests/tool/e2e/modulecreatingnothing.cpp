// SPDX-License-Identifier: LGPL-2.1-or-later
// A camera module whose Camera_Create always fails, as when its grabber library does not initialise.
#include "icameraobject.h"

extern "C" __attribute__((visibility("default"))) ICameraObject* Camera_Create(CameraParam*, ICameraObserver*)
{
    return nullptr;
}

extern "C" __attribute__((visibility("default"))) void Camera_Delete(ICameraObject* pCamera)
{
    delete pCamera;
}
