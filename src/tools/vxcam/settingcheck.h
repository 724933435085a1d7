// SPDX-License-Identifier: LGPL-2.1-or-later
// SettingCheck: the warnings for settings that will not give what they say: a depth other than the format's, a refused exposure or gain.
#pragma once

#include "propertyranges.h"
#include "vxcameratypes.h"

#include <QtCore/QString>

// Each answers the warning's text, or an empty string when the setting does what it says.
namespace SettingCheck {

// The bits per pixel that a format's name promises.
int32_t namedBits(emVxImageFormat nFormat);
// The first frame's depth against the format asked for.
QString depth(emVxImageFormat nFormat, int32_t nDeliveredBits);
// 0 is the camera's automatic control, which no range refuses.
QString exposure(int32_t nValue, const CPropertyRanges::Range& range);
QString gain(int32_t nValue, const CPropertyRanges::Range& range);

} // namespace SettingCheck
