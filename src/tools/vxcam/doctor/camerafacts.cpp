// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraFacts: what the doctor reads of a listed camera without opening it: its address, subnet, packet size and bandwidth.
#include "camerafacts.h"

#include "gvcpreader.h"
#include "readonlydevice.h"

#include <arpa/inet.h>

namespace {

// GigE Vision bootstrap registers.
constexpr uint32_t kCurrentSubnetMask = 0x0034;
constexpr uint32_t kStreamChannelPacketSize = 0x0D04;
constexpr uint32_t kPacketSizeBits = 0xFFFF;
constexpr uint32_t kIpUdpGvspBytes = 20 + 8 + 8;
// Ethernet's preamble, header, frame check and gap around each packet; an image leader's IP
// packet (its trailer is smaller, and counted as one).
constexpr uint32_t kEthernetWireBytes = 38;
constexpr uint32_t kLeaderBytes = kIpUdpGvspBytes + 36;

void addReason(CameraFacts* pFacts, const QString& reason)
{
    if (!pFacts->strUnread.isEmpty())
        pFacts->strUnread += QStringLiteral("; ");
    pFacts->strUnread += reason;
}

// PayloadSize and AcquisitionFrameRate as the camera's description evaluates them now.
void readFeatures(CGvcpReader& reader, CameraFacts* pFacts)
{
    QString error;
    const QByteArray description = ReadOnlyDevice::readDescription(reader, &error);
    if (description.isEmpty()) {
        addReason(pFacts, error);
        return;
    }
    ArvDevice* pDevice = ReadOnlyDevice::create(reader, description);
    GError* pError = nullptr;
    const gint64 nPayload = arv_device_get_integer_feature_value(pDevice, "PayloadSize", &pError);
    if (pError == nullptr && nPayload > 0)
        pFacts->nPayloadBytes = static_cast<uint64_t>(nPayload);
    else
        addReason(pFacts, QStringLiteral("no payload size"));
    g_clear_error(&pError);
    const double dRate = arv_device_get_float_feature_value(pDevice, "AcquisitionFrameRate", &pError);
    if (pError == nullptr && dRate > 0)
        pFacts->dFrameRate = dRate;
    else
        addReason(pFacts, QStringLiteral("no frame rate"));
    g_clear_error(&pError);
    g_object_unref(pDevice);
}

} // namespace

double CameraFacts::bandwidth() const
{
    if (nPayloadBytes == 0 || dFrameRate <= 0)
        return 0;
    const double dData = nPacketBytes > kIpUdpGvspBytes ? nPacketBytes - kIpUdpGvspBytes : 0;
    const double dOverhead = dData > 0 ? nPacketBytes / dData : 1.0;
    return static_cast<double>(nPayloadBytes) * dFrameRate * dOverhead;
}

double CameraFacts::wireBitsPerSecond() const
{
    if (nPayloadBytes == 0 || dFrameRate <= 0 || nPacketBytes <= kIpUdpGvspBytes)
        return 0;
    const uint64_t nData = nPacketBytes - kIpUdpGvspBytes;
    const uint64_t nPackets = (nPayloadBytes + nData - 1) / nData;
    const uint64_t nFrameBytes = nPackets * (nPacketBytes + kEthernetWireBytes) + 2 * (kLeaderBytes + kEthernetWireBytes);
    return static_cast<double>(nFrameBytes) * 8.0 * dFrameRate;
}

CameraFacts CameraFacts::read(const QString& name, const QString& address)
{
    CameraFacts facts;
    facts.strName = name;
    facts.strAddress = address;
    in_addr parsed {};
    if (inet_pton(AF_INET, address.toLatin1().constData(), &parsed) != 1) {
        facts.strUnread = QStringLiteral("no IPv4 address");
        return facts;
    }
    facts.nAddress = ntohl(parsed.s_addr);
    CGvcpReader reader(address);
    QString error;
    uint32_t nValue = 0;
    if (reader.readRegister(kCurrentSubnetMask, &nValue, &error))
        facts.nSubnetMask = nValue;
    if (!error.isEmpty() || !reader.readRegister(kStreamChannelPacketSize, &nValue, &error)) {
        addReason(&facts, error);
        return facts;
    }
    facts.nPacketBytes = nValue & kPacketSizeBits;
    readFeatures(reader, &facts);
    return facts;
}
