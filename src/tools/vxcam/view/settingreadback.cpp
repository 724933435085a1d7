// SPDX-License-Identifier: LGPL-2.1-or-later
// SettingReadBack: the exposure and gain the camera has now, read back through the grabber library's features, under automatic control too.
#include "settingreadback.h"

#include <QtCore/QStringList>

#include <cmath>
#include <limits>

namespace {

// The first of the names the camera implements, as a whole number; 0 where none reads.
int32_t firstValue(const CLibraryExtras& extras, const QString& deviceName, const QStringList& names)
{
    for (const QString& name : names) {
        TIS_FeatureInfo info {};
        if (!extras.findFeature(deviceName, name, &info) || info.nNow == TIS_FEATURE_NOW_NOT_IMPLEMENTED)
            continue;
        bool bOk = false;
        const double dValue = QString::fromUtf8(info.szValue).toDouble(&bOk);
        if (bOk && dValue >= 0 && dValue <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(std::lround(dValue));
    }
    return 0;
}

} // namespace

namespace SettingReadBack {

Values read(const CLibraryExtras& extras, const QString& deviceName)
{
    Values values;
    if (!extras.offersFeatures())
        return values;
    values.nExposureUs = firstValue(extras, deviceName, {QStringLiteral("ExposureTime"), QStringLiteral("ExposureTimeAbs")});
    values.nGain = firstValue(extras, deviceName, {QStringLiteral("Gain"), QStringLiteral("GainRaw")});
    return values;
}

}
