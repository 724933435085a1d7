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
    return m_pRead(deviceName.toLocal8Bit().constData(), pCounters) == 1;
}
