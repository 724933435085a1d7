// SPDX-License-Identifier: LGPL-2.1-or-later
// Property ranges of an open device, outside the module's set of calls; hosts resolve it by name.
#pragma once

#include "tisgrabber.h"

#include <cstdint>

extern "C" {

// The range of a camera property (nKind 0, e.g. IC_CAMERA_PROPERTY_EXPOSURE) or a video
// property (nKind 1, e.g. IC_VIDEO_PROPERTY_GAIN) of the device with this unique name, open
// in any grabber of this process, as IC_CameraPropertyGetRange or IC_VideoPropertyGetRange
// give it to that grabber. 1 and the bounds written, 0 when no grabber holds the device or
// the camera reports no such range. The device stays the holder's: nothing is opened here.
TISGRABBER_API int32_t TIS_GetPropertyRange(const char* szUniqueName, int32_t nKind, int32_t nProperty, int32_t* pMin,
                                            int32_t* pMax);

}
