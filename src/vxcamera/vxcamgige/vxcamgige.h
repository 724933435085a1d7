// SPDX-License-Identifier: LGPL-2.1-or-later
// The module's entry points and its registry of live camera objects.
#pragma once

#include "clockedlist.h"
#include "icameraobject.h"
#include "vxcamexport.h"

// Guarded by g_lstCameras' mutex: true once IC_InitLibrary has answered 1, cleared whenever
// the registry is left empty, so the next creation initialises the library again.
extern bool g_bSdkReady;
// Every camera object Camera_Create returned and Camera_Delete has not taken back; owns none.
extern CLockedList<ICameraObject> g_lstCameras;

VXCAM_EXPORT ICameraObject* Camera_Create(CameraParam* pParam, ICameraObserver* pObserver);
VXCAM_EXPORT void Camera_Delete(ICameraObject* pCamera);
