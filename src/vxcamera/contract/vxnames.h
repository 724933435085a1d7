// SPDX-License-Identifier: LGPL-2.1-or-later
// Camera types, camera states and link types, and the display names of these and of image formats.
#pragma once

#include "vxcameratypes.h"

#include <QtCore/QMap>
#include <QtCore/QString>

#include <cstdint>

// Pairs numeric codes with display text through four constant maps keyed by enum value. The image
// format codes come from vxcameratypes.h; the other three sets are declared here. Code and name
// are tied only by hand: the compiler accepts an enumerator without a map entry, and value() then
// returns an empty string. The maps are filled at run time, so static objects defined earlier in
// the same source file must not look names up while they are being constructed.
enum emVxCameraType : int32_t {
    VxCameraType_Unknown = 0,
    VxCameraType_Virtual = 100,
    VxCameraType_BitFlow = 110,
    VxCameraType_Gige = 120, // the cameras of vxCam_120d
    VxCameraType_Usb = 130,
    VxCameraType_Hik = 140,
    VxCameraType_Vimba = 150,
    VxCameraType_Baumer = 160,
    VxCameraType_AdLink = 170,
    VxCameraType_DaHua = 180,
    VxCameraType_Basler = 190,
    VxCameraType_PtGray = 200,
    // 210 has no enumerator, so looking up that number finds no name, while 220 gives
    // "Euresys(220)".
    VxCameraType_Euresys = 220,
    VxCameraType_Dalsa = 230,
};

// The numbers are not a scale of readiness: a test such as >= VxCameraState_Opened (2) also
// accepts Paused (4) and Closed (5).
enum emVxCameraState : int32_t {
    VxCameraState_Uninitialized = 0,
    VxCameraState_Initialized = 1,
    VxCameraState_Opened = 2,
    VxCameraState_Running = 3,
    VxCameraState_Paused = 4,
    VxCameraState_Closed = 5,
};

// Zero is Unknown, so a zero-initialised value names no link.
enum emVxCommType : int32_t {
    VxCommType_Unknown = 0,
    VxCommType_SerialPort = 1,
    VxCommType_UsbPort = 2,
    VxCommType_TcpClient = 3,
    VxCommType_TcpServer = 4,
    VxCommType_TcpClientSession = 5,
};

// Defined here on purpose, not only declared: every source file that includes this header
// holds its own copy, built with that file's static objects in this order.
static const QMap<emVxCameraType, QString> g_mapCameraTypeName = {
    {VxCameraType_Unknown, QStringLiteral("Unknown(0)")},
    {VxCameraType_Virtual, QStringLiteral("Virtual Camera(100)")},
    {VxCameraType_BitFlow, QStringLiteral("BitFlow(110)")},
    {VxCameraType_Gige, QStringLiteral("Gige(120)")},
    {VxCameraType_Usb, QStringLiteral("USB Camera(130)")},
    {VxCameraType_Hik, QStringLiteral("HIK(140)")},
    {VxCameraType_Vimba, QStringLiteral("Vimba(150)")},
    {VxCameraType_Baumer, QStringLiteral("Baumer(160)")},
    {VxCameraType_AdLink, QStringLiteral("AdLink(170)")},
    {VxCameraType_DaHua, QStringLiteral("DaHua(180)")},
    {VxCameraType_Basler, QStringLiteral("Basler(190)")},
    {VxCameraType_PtGray, QStringLiteral("PtGray(200)")},
    {VxCameraType_Euresys, QStringLiteral("Euresys(220)")},
    {VxCameraType_Dalsa, QStringLiteral("Dalsa(230)")},
};

// These names carry no number, unlike the camera type names, whose bracketed number is typed by
// hand and must be changed along with its enumerator.
static const QMap<emVxCameraState, QString> g_mapCameraStateName = {
    {VxCameraState_Uninitialized, QStringLiteral("Uninitialized")},
    {VxCameraState_Initialized, QStringLiteral("Initialized")},
    {VxCameraState_Opened, QStringLiteral("Opened")},
    {VxCameraState_Running, QStringLiteral("Running")},
    {VxCameraState_Paused, QStringLiteral("Paused")},
    {VxCameraState_Closed, QStringLiteral("Closed")},
};

// QStringLiteral keeps the characters in the binary itself, so a name copied from here must not
// outlive the unloading of the library that holds it.
static const QMap<emVxCommType, QString> g_mapCommTypeName = {
    {VxCommType_Unknown, QStringLiteral("Unknown")},
    {VxCommType_SerialPort, QStringLiteral("Serial Port")},
    {VxCommType_UsbPort, QStringLiteral("USB Port")},
    {VxCommType_TcpClient, QStringLiteral("TCP Client")},
    {VxCommType_TcpServer, QStringLiteral("TCP Server")},
    {VxCommType_TcpClientSession, QStringLiteral("TCP Client Session")},
};

// Having a name does not mean having a pixel size: RGB48, BGR24 and BGR32 are listed here, yet
// BitsPerPixel returns 0 for them.
static const QMap<emVxImageFormat, QString> g_mapImageFormatName = {
    {VxImageFormat_None, QStringLiteral("None")},
    {VxImageFormat_GRAY8, QStringLiteral("GRAY8")},
    {VxImageFormat_RGB24, QStringLiteral("RGB24")},
    {VxImageFormat_RGB32, QStringLiteral("RGB32")},
    {VxImageFormat_GRAY16, QStringLiteral("GRAY16")},
    {VxImageFormat_RGB48, QStringLiteral("RGB48")},
    {VxImageFormat_BGR24, QStringLiteral("BGR24")},
    {VxImageFormat_BGR32, QStringLiteral("BGR32")},
};
