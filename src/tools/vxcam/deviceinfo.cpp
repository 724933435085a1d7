// SPDX-License-Identifier: LGPL-2.1-or-later
// CDeviceInfo: a device's fields as the library gives them, made safe to show, and their description.
#include "deviceinfo.h"

namespace {

// The library zero-terminates each field; the bound keeps a broken one from running on. The
// bytes are the device's: control characters would reach the terminal, so they show as U+FFFD.
template <size_t N>
QString fieldText(const char (&szField)[N])
{
    QString text = QString::fromUtf8(szField, static_cast<int>(qstrnlen(szField, N)));
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

CDeviceInfo::Device CDeviceInfo::fromLibrary(const TIS_DeviceInfo& info)
{
    return {fieldText(info.szUniqueName), fieldText(info.szVendor), fieldText(info.szModel),
            fieldText(info.szSerial), fieldText(info.szAddress), fieldText(info.szMac)};
}

QString CDeviceInfo::describe(const Device& device)
{
    return QStringLiteral("vendor %1, model %2, serial %3, address %4, MAC %5")
        .arg(orDash(device.strVendor), orDash(device.strModel), orDash(device.strSerial), orDash(device.strAddress),
             orDash(device.strMac));
}

CDeviceInfo::Device CDeviceInfo::named(const QList<Device>& devices, const QString& deviceName)
{
    for (const Device& device : devices) {
        if (device.strName == deviceName)
            return device;
    }
    Device device;
    device.strName = deviceName;
    return device;
}
