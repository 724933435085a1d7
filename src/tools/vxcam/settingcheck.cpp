// SPDX-License-Identifier: LGPL-2.1-or-later
// SettingCheck: what the module does with each setting it cannot honour, in words.
#include "settingcheck.h"

#include "vxnames.h"

namespace SettingCheck {

// 0 stands for a format that promises no depth; depth() then has nothing to compare and stays
// silent.
int32_t namedBits(emVxImageFormat nFormat)
{
    switch (nFormat) {
    case VxImageFormat_GRAY8: return 8;
    case VxImageFormat_GRAY16: return 16;
    case VxImageFormat_RGB24:
    case VxImageFormat_BGR24: return 24;
    case VxImageFormat_RGB32:
    case VxImageFormat_BGR32: return 32;
    case VxImageFormat_RGB48: return 48;
    default: return 0;
    }
}

QString depth(emVxImageFormat nFormat, int32_t nDeliveredBits)
{
    const int32_t nNamed = namedBits(nFormat);
    // Any difference counts, deeper as well as shallower.
    if (nNamed == 0 || nDeliveredBits == nNamed)
        return QString();
    const QString name = g_mapImageFormatName.value(nFormat);
    QString why;
    // GRAY16 is tested first, so it gets its own reason whatever BitsPerPixel says: with 8 bits
    // delivered the text reads "8 bits per pixel, not 16" and names the 8-bit substitute. A
    // mismatch that fits neither case is reported without a reason.
    if (nFormat == VxImageFormat_GRAY16)
        why = QStringLiteral(" (the module asks the camera for 8-bit gray in its place)");
    else if (BitsPerPixel(nFormat) == 0)
        why = QStringLiteral(" (the module has no mapping for %1 and leaves the camera's own format)").arg(name);
    return QStringLiteral("%1 asked for, but the frames arrive with %2 bits per pixel, not %3%4")
        .arg(name)
        .arg(nDeliveredBits)
        .arg(nNamed)
        .arg(why);
}

QString exposure(int32_t nValue, const CPropertyRanges::Range& range)
{
    // With an unknown range there is nothing to judge by, so no warning is given. Both bounds are
    // allowed: for 100..5000, 5000 passes and 5001 warns, while 0 passes although it lies below
    // 100.
    if (nValue == 0 || !range.bKnown || range.contains(nValue))
        return QString();
    return QStringLiteral("exposure %1 us is outside the camera's range %2..%3 us: the camera refuses it and keeps "
                          "the exposure it had")
        .arg(nValue)
        .arg(range.nMin)
        .arg(range.nMax);
}

QString gain(int32_t nValue, const CPropertyRanges::Range& range)
{
    // Silent in the same cases as exposure(), but the outcome it words differs: the gain is not
    // set, and automatic control is off too.
    if (nValue == 0 || !range.bKnown || range.contains(nValue))
        return QString();
    return QStringLiteral("gain %1 is outside the camera's range %2..%3: the module does not set it, and automatic "
                          "gain is off")
        .arg(nValue)
        .arg(range.nMin)
        .arg(range.nMax);
}

} // namespace SettingCheck
