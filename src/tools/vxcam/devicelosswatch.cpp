// SPDX-License-Identifier: LGPL-2.1-or-later
// CDeviceLossWatch: the names of the devices the module has reported lost.
#include "devicelosswatch.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace {

// Guards s_setLost; taken by the thread that logs the warning (the grabber library's) and by
// the host threads that poll.
QMutex s_mutex;
QSet<QString> s_setLost;

const QRegularExpression& lossLine()
{
    static const QRegularExpression reLost(QStringLiteral("^\\*+cam (.*) lost : ?$"));
    return reLost;
}

} // namespace

bool CDeviceLossWatch::isLossLine(const QString& message)
{
    return lossLine().match(message).hasMatch();
}

void CDeviceLossWatch::notice(QtMsgType type, const QString& message)
{
    if (type != QtWarningMsg)
        return;
    const QRegularExpressionMatch match = lossLine().match(message);
    if (!match.hasMatch())
        return;
    QMutexLocker locker(&s_mutex);
    s_setLost.insert(match.captured(1));
}

bool CDeviceLossWatch::isLost(const QString& deviceName)
{
    QMutexLocker locker(&s_mutex);
    return s_setLost.contains(deviceName);
}

void CDeviceLossWatch::forget(const QString& deviceName)
{
    QMutexLocker locker(&s_mutex);
    s_setLost.remove(deviceName);
}
