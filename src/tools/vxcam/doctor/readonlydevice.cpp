// SPDX-License-Identifier: LGPL-2.1-or-later
// ReadOnlyDevice: a camera's GenICam description and features read through an Aravis device that only ever reads.
#include "readonlydevice.h"

#include "gvcpreader.h"

#include <QtCore/QStringList>
#include <QtCore/QtEndian>

#include <zlib.h>

namespace {

constexpr uint32_t kFirstUrl = 0x0200;
constexpr uint32_t kUrlBytes = 512;
constexpr uint32_t kZipLocalHeader = 0x04034b50;
constexpr int kZipHeaderBytes = 30;
constexpr uint16_t kZipStored = 0;
constexpr uint16_t kZipDeflated = 8;
// No camera's description comes near this; it bounds what a device can make the tool inflate.
constexpr uLong kMaxDescriptionBytes = 64u << 20;

uint32_t hexNumber(QString text, bool* pOk)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    return text.toUInt(pOk, 16);
}

// The one file of a zip archive, stored or deflated; empty where it is anything else.
QByteArray unzipped(const QByteArray& zip)
{
    if (zip.size() < kZipHeaderBytes || qFromLittleEndian<quint32>(zip.constData()) != kZipLocalHeader)
        return {};
    const uint16_t nMethod = qFromLittleEndian<quint16>(zip.constData() + 8);
    const int nData = kZipHeaderBytes + qFromLittleEndian<quint16>(zip.constData() + 26) + qFromLittleEndian<quint16>(zip.constData() + 28);
    if (nData > zip.size())
        return {};
    const QByteArray packed = zip.mid(nData);
    if (nMethod == kZipStored)
        return packed.left(static_cast<int>(qFromLittleEndian<quint32>(zip.constData() + 18)));
    if (nMethod != kZipDeflated)
        return {};
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return {};
    QByteArray out;
    QByteArray chunk(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int nResult = Z_OK;
    while (nResult == Z_OK && stream.total_out < kMaxDescriptionBytes) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        nResult = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk.constData(), chunk.size() - static_cast<int>(stream.avail_out));
    }
    inflateEnd(&stream);
    return nResult == Z_STREAM_END ? out : QByteArray();
}

} // namespace

struct VxReadOnlyDevice {
    ArvDevice parent;
    CGvcpReader* pReader;
    QByteArray* pDescription;
    ArvGc* pGenicam;
};

struct VxReadOnlyDeviceClass {
    ArvDeviceClass parentClass;
};

G_DEFINE_TYPE(VxReadOnlyDevice, vx_read_only_device, ARV_TYPE_DEVICE)

namespace {

VxReadOnlyDevice* self(ArvDevice* pDevice)
{
    return G_TYPE_CHECK_INSTANCE_CAST(pDevice, vx_read_only_device_get_type(), VxReadOnlyDevice);
}

void fail(GError** error, const QString& reason)
{
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_TIMEOUT, "%s", reason.toUtf8().constData());
}

gboolean readMemory(ArvDevice* pDevice, guint64 nAddress, guint32 nSize, void* pBuffer, GError** error)
{
    QByteArray bytes;
    QString reason;
    if (nAddress > UINT32_MAX || !self(pDevice)->pReader->readMemory(static_cast<uint32_t>(nAddress), nSize, &bytes, &reason)) {
        fail(error, reason.isEmpty() ? QStringLiteral("address beyond 32 bits") : reason);
        return FALSE;
    }
    memcpy(pBuffer, bytes.constData(), nSize);
    return TRUE;
}

gboolean readRegister(ArvDevice* pDevice, guint64 nAddress, guint32* pValue, GError** error)
{
    QString reason;
    if (nAddress > UINT32_MAX || !self(pDevice)->pReader->readRegister(static_cast<uint32_t>(nAddress), pValue, &reason)) {
        fail(error, reason.isEmpty() ? QStringLiteral("address beyond 32 bits") : reason);
        return FALSE;
    }
    return TRUE;
}

gboolean refuseMemory(ArvDevice*, guint64, guint32, void*, GError** error)
{
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_NOT_CONTROLLER, "the doctor writes nothing to the camera");
    return FALSE;
}

gboolean refuseRegister(ArvDevice*, guint64, guint32, GError** error)
{
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_NOT_CONTROLLER, "the doctor writes nothing to the camera");
    return FALSE;
}

ArvStream* refuseStream(ArvDevice*, ArvStreamCallback, void*, GDestroyNotify, GError** error)
{
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_NOT_CONTROLLER, "the doctor opens no stream");
    return nullptr;
}

ArvGc* genicam(ArvDevice* pDevice)
{
    return self(pDevice)->pGenicam;
}

const char* genicamXml(ArvDevice* pDevice, size_t* pSize)
{
    *pSize = static_cast<size_t>(self(pDevice)->pDescription->size());
    return self(pDevice)->pDescription->constData();
}

void finalize(GObject* pObject)
{
    VxReadOnlyDevice* pSelf = G_TYPE_CHECK_INSTANCE_CAST(pObject, vx_read_only_device_get_type(), VxReadOnlyDevice);
    g_clear_object(&pSelf->pGenicam);
    delete pSelf->pDescription;
    pSelf->pDescription = nullptr;
    G_OBJECT_CLASS(vx_read_only_device_parent_class)->finalize(pObject);
}

} // namespace

static void vx_read_only_device_init(VxReadOnlyDevice* pSelf)
{
    pSelf->pReader = nullptr;
    pSelf->pDescription = new QByteArray();
    pSelf->pGenicam = nullptr;
}

static void vx_read_only_device_class_init(VxReadOnlyDeviceClass* pClass)
{
    G_OBJECT_CLASS(pClass)->finalize = finalize;
    ArvDeviceClass* pDevice = ARV_DEVICE_CLASS(pClass);
    pDevice->create_stream = refuseStream;
    pDevice->get_genicam_xml = genicamXml;
    pDevice->get_genicam = genicam;
    pDevice->read_memory = readMemory;
    pDevice->write_memory = refuseMemory;
    pDevice->read_register = readRegister;
    pDevice->write_register = refuseRegister;
}

namespace ReadOnlyDevice {

QByteArray readDescription(CGvcpReader& reader, QString* pError)
{
    QByteArray url;
    if (!reader.readMemory(kFirstUrl, kUrlBytes, &url, pError))
        return {};
    const QString text = QString::fromLatin1(url.left(url.indexOf('\0')));
    const QStringList parts = text.section(QLatin1Char('?'), 0, 0).split(QLatin1Char(';'));
    bool bAddress = false;
    bool bLength = false;
    const uint32_t nAddress = parts.size() == 3 ? hexNumber(parts[1], &bAddress) : 0;
    const uint32_t nLength = parts.size() == 3 ? hexNumber(parts[2], &bLength) : 0;
    if (!text.startsWith(QLatin1String("local:"), Qt::CaseInsensitive) || !bAddress || !bLength || nLength == 0
        || nLength > kMaxDescriptionBytes) {
        *pError = QStringLiteral("the camera's description is not in its own memory (its URL reads \"%1\")").arg(text.left(80));
        return {};
    }
    QByteArray description;
    if (!reader.readMemory(nAddress, nLength, &description, pError))
        return {};
    if (parts[0].endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        description = unzipped(description);
        if (description.isEmpty())
            *pError = QStringLiteral("the camera's zipped description does not unpack");
    }
    return description;
}

ArvDevice* create(CGvcpReader& reader, const QByteArray& description)
{
    auto* pSelf = static_cast<VxReadOnlyDevice*>(g_object_new(vx_read_only_device_get_type(), nullptr));
    pSelf->pReader = &reader;
    *pSelf->pDescription = description;
    pSelf->pGenicam = arv_gc_new(ARV_DEVICE(pSelf), pSelf->pDescription->constData(), static_cast<size_t>(pSelf->pDescription->size()));
    return ARV_DEVICE(pSelf);
}

}
