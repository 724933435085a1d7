// CDeviceInfo: TIS_GetDeviceInfo resolved by name and read index by index.
#include "deviceinfo.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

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

CDeviceInfo::CDeviceInfo(const QString& modulePath)
    : m_library(QFileInfo(modulePath).absoluteDir().filePath(QStringLiteral("libtisgrabber_x64.so")))
{
    if (m_library.load())
        m_pInfo = reinterpret_cast<InfoFunction>(m_library.resolve("TIS_GetDeviceInfo"));
}

QList<CDeviceInfo::Device> CDeviceInfo::devices() const
{
    QList<Device> devices;
    if (m_pInfo == nullptr)
        return devices;
    TIS_DeviceInfo info {};
    for (int32_t i = 0; m_pInfo(i, &info) == 1; ++i) {
        devices.append({fieldText(info.szUniqueName), fieldText(info.szVendor), fieldText(info.szModel),
                        fieldText(info.szSerial), fieldText(info.szAddress), fieldText(info.szMac)});
    }
    return devices;
}

QString CDeviceInfo::describe(const Device& device)
{
    return QStringLiteral("vendor %1, model %2, serial %3, address %4, MAC %5")
        .arg(orDash(device.strVendor), orDash(device.strModel), orDash(device.strSerial), orDash(device.strAddress),
             orDash(device.strMac));
}
