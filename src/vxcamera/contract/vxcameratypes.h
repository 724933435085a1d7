// SPDX-License-Identifier: LGPL-2.1-or-later
// The small value types of the camera contract: image formats, trigger modes and the snap direction.
#pragma once

#include <cstdint>

// 32 bits wide in every ABI, since it sits inside the shared records at fixed offsets.
enum emVxImageFormat : int32_t {
    VxImageFormat_None = 0,
    VxImageFormat_GRAY8 = 1,
    VxImageFormat_RGB24 = 2,
    VxImageFormat_RGB32 = 3,
    VxImageFormat_GRAY16 = 4,
    VxImageFormat_RGB48 = 5,
    VxImageFormat_BGR24 = 11,
    VxImageFormat_BGR32 = 12,
};
static_assert(sizeof(emVxImageFormat) == 4, "emVxImageFormat is 32 bits on the wire");

// Values of ICameraObject::m_nTriggerMode and m_nActiveTriggerMode (0 there means "not running").
enum TriggerMode : int32_t {
    TriggerMode_Software = 1,
    TriggerMode_FreeRun = 2,
    TriggerMode_FreeRunLimited = 3,
};
static_assert(sizeof(TriggerMode) == 4, "TriggerMode is 32 bits on the wire");

// Argument of ISnapCamera; the module only ever passes 0 and never reads it.
enum emVxTriggerDirection : int32_t {
    VxTriggerDirection_Default = 0,
};
static_assert(sizeof(emVxTriggerDirection) == 4, "emVxTriggerDirection is 32 bits on the wire");

// Bits per pixel of an image format. Only the four formats the module can deliver have a
// figure; the 48-bit and BGR formats give 0 like unknown values, which hosts rely on.
constexpr int32_t BitsPerPixel(emVxImageFormat format)
{
    switch (format) {
    case VxImageFormat_GRAY8: return 8;
    case VxImageFormat_RGB24: return 24;
    case VxImageFormat_RGB32: return 32;
    case VxImageFormat_GRAY16: return 16;
    default: return 0;
    }
}
