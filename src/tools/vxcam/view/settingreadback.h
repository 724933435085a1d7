// SPDX-License-Identifier: LGPL-2.1-or-later
// SettingReadBack: the exposure and gain the camera has now, read back through the grabber library's features, under automatic control too.
#pragma once

#include "libraryextras.h"

#include <QtCore/QString>

#include <cstdint>

// The module's interface gives a host no way to read a value back, so the view asks the
// library beside it for the features its properties are made of (ExposureTime or
// ExposureTimeAbs, Gain or GainRaw), of the device the module holds. Host thread.
namespace SettingReadBack {

struct Values {
    int32_t nExposureUs = 0; // 0: not read
    int32_t nGain = 0;
};

Values read(const CLibraryExtras& extras, const QString& deviceName);

}
