// SPDX-License-Identifier: LGPL-2.1-or-later
// CPacketCounters: the grabber library's packet counters of a stream, added up over the opens, and why frames were lost in one line.
#include "packetcounters.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>

namespace {

struct Count {
    uint32_t nBit;
    uint64_t TIS_PacketCounters::*pField;
    const char* szWords;
    const char* szKey;
};

const Count Counts[] = {
    {TIS_PACKETS_RECEIVED, &TIS_PacketCounters::nReceived, "received", "received"},
    {TIS_PACKETS_MISSING, &TIS_PacketCounters::nMissing, "missing", "missing"},
    {TIS_PACKETS_RESEND_REQUESTS, &TIS_PacketCounters::nResendRequests, "resend requests", "resendRequests"},
    {TIS_PACKETS_RESENT, &TIS_PacketCounters::nResent, "resent", "resent"},
    {TIS_PACKETS_RECOVERED, &TIS_PacketCounters::nRecovered, "recovered", "recovered"},
    {TIS_PACKETS_LATE, &TIS_PacketCounters::nLate, "late", "late"},
    {TIS_PACKETS_ERROR, &TIS_PacketCounters::nError, "with an error status", "error"},
    {TIS_PACKETS_KERNEL_DROPPED, &TIS_PacketCounters::nKernelDropped, "dropped by the kernel", "kernelDropped"},
    {TIS_PACKETS_FOREIGN, &TIS_PacketCounters::nForeign, "foreign", "foreign"},
};

struct Break {
    uint64_t TIS_PacketCounters::*pField;
    const char* szWords;
    const char* szKey;
};

const Break Breaks[] = {
    {&TIS_PacketCounters::nFramesMissingPackets, "with packets missing", "missingPackets"},
    {&TIS_PacketCounters::nFramesSpoiltPackets, "with spoilt packets", "spoiltPackets"},
    {&TIS_PacketCounters::nFramesUnlikeLeader, "not the image their leader claims", "unlikeLeader"},
};

bool tellsBreaks(const TIS_PacketCounters& counters)
{
    return counters.nSize >= TIS_PACKET_COUNTERS_SIZE_2;
}

bool counts(const TIS_PacketCounters& counters, uint32_t nBit)
{
    return (counters.nCounted & nBit) != 0;
}

QString grouped(uint64_t nCount)
{
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(nCount));
}

QString kilobytes(uint64_t nBytes)
{
    return QStringLiteral("%1 KB").arg(grouped(nBytes / 1024));
}

QString bufferAdvice(const TIS_PacketCounters& counters, uint64_t nRmemMax)
{
    QString text = QStringLiteral("the socket buffer is %1").arg(kilobytes(counters.nSocketBufferGranted));
    if (nRmemMax > 0)
        text += QStringLiteral(", the system allows at most %1").arg(kilobytes(nRmemMax));
    return text + QStringLiteral("; raise net.core.rmem_max (sysctl -w net.core.rmem_max=%1)").arg(counters.nSocketBufferAsked);
}

} // namespace

namespace CPacketCounters {

Counters added(const Counters& before, const Counters& later)
{
    Counters sum = later;
    for (const Count& count : Counts)
        sum.*count.pField += before.*count.pField;
    for (const Break& reason : Breaks)
        sum.*reason.pField += before.*reason.pField;
    return sum;
}

QString summaryLine(const Counters& counters)
{
    QStringList parts;
    for (const Count& count : Counts) {
        if (counts(counters, count.nBit))
            parts << QStringLiteral("%1 %2").arg(grouped(counters.*count.pField), QLatin1String(count.szWords));
    }
    return QStringLiteral("  packets            ") + parts.join(QStringLiteral(", "));
}

QString causeLine(const Counters& counters, uint64_t nBrokenFrames, uint64_t nRmemMax)
{
    if (nBrokenFrames == 0)
        return QString();
    const bool bSmallBuffer = counters.nSocketBufferGranted > 0 && counters.nSocketBufferGranted < counters.nSocketBufferAsked;
    QString cause;
    if (counters.nKernelDropped > 0)
        cause = QStringLiteral("%1 packets dropped by the kernel: %2").arg(grouped(counters.nKernelDropped), bufferAdvice(counters, nRmemMax));
    else if (counts(counters, TIS_PACKETS_MISSING) && counters.nMissing > 0)
        cause = QStringLiteral("%1 packets never came, after %2 resend requests: the link or the camera lost them")
                    .arg(grouped(counters.nMissing), grouped(counters.nResendRequests));
    else if (counters.nError > 0)
        cause = QStringLiteral("the camera answered %1 packets with an error status (packets it could not resend)")
                    .arg(grouped(counters.nError));
    else if (bSmallBuffer)
        cause = QStringLiteral("the kernel may have dropped packets in bursts: %1").arg(bufferAdvice(counters, nRmemMax));
    return cause.isEmpty() ? QString() : QStringLiteral("  why frames broke  ") + cause;
}

QString brokenLine(const Counters& counters)
{
    if (!tellsBreaks(counters))
        return QString();
    QStringList parts;
    for (const Break& reason : Breaks) {
        if (counters.*reason.pField > 0)
            parts << QStringLiteral("%1 %2").arg(grouped(counters.*reason.pField), QLatin1String(reason.szWords));
    }
    return parts.isEmpty() ? QString() : QStringLiteral("  frames broken      ") + parts.join(QStringLiteral(", "));
}

QJsonValue brokenJson(const Counters& counters)
{
    if (!tellsBreaks(counters))
        return QJsonValue();
    QJsonObject object;
    for (const Break& reason : Breaks)
        object.insert(QLatin1String(reason.szKey), static_cast<double>(counters.*reason.pField));
    return object;
}

QJsonObject json(const Counters& counters)
{
    QJsonObject object;
    for (const Count& count : Counts)
        object.insert(QLatin1String(count.szKey), counts(counters, count.nBit)
                                                       ? QJsonValue(static_cast<double>(counters.*count.pField))
                                                       : QJsonValue());
    return object;
}

uint64_t rmemMax()
{
    QFile file(QStringLiteral("/proc/sys/net/core/rmem_max"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toULongLong();
}

} // namespace CPacketCounters
