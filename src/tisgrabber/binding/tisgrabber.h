// SPDX-License-Identifier: LGPL-2.1-or-later
// Declarations of the grabber library tisgrabber_x64: the calls the module makes and the two callbacks.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#  if defined(TISGRABBER_BUILD)
#    define TISGRABBER_API __declspec(dllexport)
#  else
#    define TISGRABBER_API __declspec(dllimport)
#  endif
#else
#  define TISGRABBER_API __attribute__((visibility("default")))
#endif

extern "C" {

// One grabber of the library; null means none.
struct HGRABBER_t;
typedef HGRABBER_t* HGRABBER;

// The frame callback runs on the stream's receive thread (the library's own receiver's by default,
// Aravis's on its receivers), once per complete frame while the grabber is live; pData holds the
// frame as IC_GetImageDescription describes it and is valid only until the callback returns (the
// buffer then goes back to the stream). No frame reaches the stream while the callback runs, so a
// slow callback holds the camera's packets back in the socket. No lock of the library is held
// around it. It may make any call: on its own grabber IC_StopLive and IC_CloseVideoCaptureDevice
// stop delivery and acquisition at once and leave the release of the stream to a later call or to
// a thread of the library; IC_StartLive resumes the stream kept from the stop, and it and
// IC_SetFormat answer failure where the stream would have to be made anew (its thread is the one
// the callback runs on); IC_CloseLibrary does nothing. Calls on another grabber behave as from the
// host's threads: they may wait for that grabber's callback in progress, so two callbacks that
// stop, close, start or re-format each other's grabbers can wait for each other for ever. An
// exception thrown out of it loses that frame only.
typedef void (*FRAME_READY_CALLBACK)(HGRABBER hGrabber, uint8_t* pData, uint32_t nFrameNumber, void* pUserData);
// The device-lost callback runs on the device's heartbeat thread (Aravis's), at most once per
// open, outside every lock of the library, possibly while a frame callback of the same grabber
// runs on the stream's thread. It may make any call: IC_StopLive and IC_CloseVideoCaptureDevice
// wait for a frame callback in progress on the stream's thread, so that none runs once they
// return, and answer 1 without a word to the device, a close leaving the release to a thread of
// the library; calls that would talk to the device answer failure; IC_CloseLibrary does nothing.
typedef void (*DEVICE_LOST_CALLBACK)(HGRABBER hGrabber, void* pUserData);

enum {
    IC_SUCCESS = 1,
    IC_ERROR = 0,
};

// Colour formats of IC_SetFormat and IC_GetImageDescription.
enum {
    IC_COLORFORMAT_Y800 = 0,
    IC_COLORFORMAT_RGB24 = 1,
    IC_COLORFORMAT_RGB32 = 2,
    IC_COLORFORMAT_Y16 = 4,
    IC_COLORFORMAT_NONE = 5,
};

// Property identifiers.
enum {
    IC_CAMERA_PROPERTY_EXPOSURE = 4,
    IC_VIDEO_PROPERTY_GAIN = 9,
};

TISGRABBER_API int32_t IC_InitLibrary(const char* szLicenseKey);
TISGRABBER_API void IC_CloseLibrary(void);

TISGRABBER_API HGRABBER IC_CreateGrabber(void);
TISGRABBER_API int32_t IC_OpenDevByUniqueName(HGRABBER hGrabber, const char* szUniqueName);
TISGRABBER_API int32_t IC_CloseVideoCaptureDevice(HGRABBER hGrabber);
TISGRABBER_API int32_t IC_SetCallbacks(HGRABBER hGrabber, FRAME_READY_CALLBACK cbFrameReady, void* pFrameReadyData,
                                       DEVICE_LOST_CALLBACK cbDeviceLost, void* pDeviceLostData);

TISGRABBER_API int32_t IC_GetDeviceCount(void);
// The name stays valid until the next IC_GetDeviceCount; null for an index out of range.
TISGRABBER_API const char* IC_GetUniqueNamefromList(int32_t nIndex);

TISGRABBER_API int32_t IC_SetFormat(HGRABBER hGrabber, int32_t nColorFormat);
TISGRABBER_API int32_t IC_GetImageDescription(HGRABBER hGrabber, int32_t* pWidth, int32_t* pHeight,
                                              int32_t* pBitsPerPixel, int32_t* pColorFormat);

TISGRABBER_API int32_t IC_EnableTrigger(HGRABBER hGrabber, int32_t nEnable);
TISGRABBER_API int32_t IC_SetContinuousMode(HGRABBER hGrabber, int32_t nMode);
TISGRABBER_API int32_t IC_StartLive(HGRABBER hGrabber, int32_t nShow);
TISGRABBER_API int32_t IC_StopLive(HGRABBER hGrabber);
TISGRABBER_API int32_t IC_SoftwareTrigger(HGRABBER hGrabber);

TISGRABBER_API int32_t IC_EnableAutoCameraProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nOnOff);
TISGRABBER_API int32_t IC_CameraPropertyGetRange(HGRABBER hGrabber, int32_t nProperty, int32_t* pMin, int32_t* pMax);
TISGRABBER_API int32_t IC_SetCameraProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nValue);
TISGRABBER_API int32_t IC_EnableAutoVideoProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nOnOff);
TISGRABBER_API int32_t IC_VideoPropertyGetRange(HGRABBER hGrabber, int32_t nProperty, int32_t* pMin, int32_t* pMax);
TISGRABBER_API int32_t IC_SetVideoProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nValue);

}
