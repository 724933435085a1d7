// SPDX-License-Identifier: LGPL-2.1-or-later
// The host's records: CameraParam (one camera's parameters) and CameraParamChange (one change).
#pragma once

#include "vxcameratypes.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>

// Owned by the host and kept alive as long as the camera object lives. The module reads five
// fields at fixed offsets and writes only nExposure; every other byte is the host's. The
// reserved blocks keep those offsets on LP64 and LLP64 alike.
struct CameraParam {
    uint8_t byHostReserved0[0x18] = {};
    QString strCameraName;            // 0x18: unique device name to open
    uint8_t byHostReserved1[0x0C] = {};
    emVxImageFormat nImageFormat = VxImageFormat_None; // 0x2C
    uint8_t byHostReserved2[0x20] = {};
    int32_t nExposure = 0;            // 0x50: 0 hands exposure to the camera's automatic control
    uint8_t byHostReserved3[0x08] = {};
    int32_t nGain = 0;                // 0x5C: 0 hands gain to the camera's automatic control
    uint8_t byHostReserved4[0x18] = {};
    bool bSnapDisabled = false;       // 0x78: while true every snap is refused
    uint8_t byHostReserved5[0x07] = {};
};

static_assert(sizeof(QString) == 8, "QString must be one pointer wide");
static_assert(offsetof(CameraParam, strCameraName) == 0x18, "CameraParam::strCameraName offset");
static_assert(offsetof(CameraParam, nImageFormat) == 0x2C, "CameraParam::nImageFormat offset");
static_assert(offsetof(CameraParam, nExposure) == 0x50, "CameraParam::nExposure offset");
static_assert(offsetof(CameraParam, nGain) == 0x5C, "CameraParam::nGain offset");
static_assert(offsetof(CameraParam, bSnapDisabled) == 0x78, "CameraParam::bSnapDisabled offset");
static_assert(sizeof(CameraParam) == 0x80, "CameraParam size");

// Passed to IUpdateParam and read during that call only.
struct CameraParamChange {
    int32_t nType = 0;   // 1 is the exposure; the module ignores every other value
    int32_t nValue = 0;
};

// Values of CameraParamChange::nType that the module acts on.
enum emVxParamChangeType : int32_t {
    VxParamChange_Exposure = 1,
};

static_assert(offsetof(CameraParamChange, nType) == 0x00, "CameraParamChange::nType offset");
static_assert(offsetof(CameraParamChange, nValue) == 0x04, "CameraParamChange::nValue offset");
static_assert(sizeof(CameraParamChange) == 8, "CameraParamChange size");
