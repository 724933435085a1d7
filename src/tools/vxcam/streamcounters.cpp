// CStreamCounters: resolving TIS_GetStreamCounters by name.
#include "streamcounters.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

CStreamCounters::CStreamCounters(const QString& modulePath)
    : m_library(QFileInfo(modulePath).absoluteDir().filePath(QStringLiteral("libtisgrabber_x64.so")))
{
    if (m_library.load())
        m_pRead = reinterpret_cast<ReadFunction>(m_library.resolve("TIS_GetStreamCounters"));
}

bool CStreamCounters::read(const QString& deviceName, Counters* pCounters) const
{
    if (m_pRead == nullptr)
        return false;
    *pCounters = Counters {};
    return m_pRead(deviceName.toLocal8Bit().constData(), pCounters) == 1;
}

QString CStreamCounters::receivePathText(uint32_t nReceivePath)
{
    switch (nReceivePath) {
    case TIS_RECEIVE_PATH_UDP: return QStringLiteral("UDP socket");
    case TIS_RECEIVE_PATH_PACKET: return QStringLiteral("packet socket");
    default: return QStringLiteral("none");
    }
}

QString CStreamCounters::receivePathNote(const Counters& counters)
{
    if (counters.nPacketSocketFallbacks > 0)
        return QStringLiteral(" (after the packet socket delivered nothing)");
    if (counters.nFreshStreams > 0)
        return QStringLiteral(" (%1 fresh stream%2 after Aravis discarded the camera's packets)")
            .arg(counters.nFreshStreams)
            .arg(counters.nFreshStreams == 1 ? "" : "s");
    return QString();
}

QString CStreamCounters::socketBufferText(const Counters& counters)
{
    QString text = QStringLiteral("%1 bytes").arg(counters.nSocketBufferGranted);
    if (counters.nSocketBufferGranted < counters.nSocketBufferAsked)
        text += QStringLiteral(", less than the %1 asked (net.core.rmem_max)").arg(counters.nSocketBufferAsked);
    return text;
}
