// SPDX-License-Identifier: LGPL-2.1-or-later
// A camera module that exports Camera_Delete but no Camera_Create.
#include "icameraobject.h"

extern "C" __attribute__((visibility("default"))) void Camera_Delete(ICameraObject* pCamera)
{
    delete pCamera;
}
