// SPDX-License-Identifier: LGPL-2.1-or-later
// CDeviceReturn: pause, look, pause again as the back-off says.
#include "devicereturn.h"

#include "devicelosswatch.h"
#include "interruptflag.h"
#include "steadyclock.h"

#include <QtCore/QThread>

namespace {

constexpr qint64 SliceMs = 10; // how soon a pause sees Ctrl-C

} // namespace

CDeviceReturn::CDeviceReturn(CCameraModule& module, CHostCamera& camera, const std::atomic<bool>* pCancel)
    : m_module(module)
    , m_camera(camera)
    , m_pCancel(pCancel)
{
}

QString CDeviceReturn::waitingText(const QString& deviceName)
{
    return QStringLiteral("device %1 lost in mid-stream; closed, waiting for it to come back").arg(deviceName);
}

QString CDeviceReturn::backText(const QString& deviceName, qint64 nAwayNs)
{
    return QStringLiteral("device %1 is back after %2 s; opened with the same settings")
        .arg(deviceName, QString::number(static_cast<double>(nAwayNs) / 1e9, 'f', 1));
}

CDeviceReturn::Outcome CDeviceReturn::wait(qint64 nDeadlineNs)
{
    // The loss of the closed device is over; a new loss of the reopened one counts anew.
    CDeviceLossWatch::forget(m_camera.deviceName());
    m_backoff.reset();
    for (;;) {
        if (!pause(m_backoff.nextPauseMs(), nDeadlineNs))
            return CInterruptFlag::isRaised() || isCancelled() ? Outcome_Interrupted : Outcome_TimeUp;
        QString error;
        if (isListed() && m_camera.open(&error))
            return Outcome_Reopened;
    }
}

bool CDeviceReturn::isListed() const
{
    QString error;
    QList<QString> names;
    return m_module.listDevices(&names, &error) && names.contains(m_camera.deviceName());
}

bool CDeviceReturn::isCancelled() const
{
    return m_pCancel != nullptr && m_pCancel->load();
}

bool CDeviceReturn::pause(qint64 nPauseMs, qint64 nDeadlineNs) const
{
    const qint64 nEndNs = SteadyNs() + nPauseMs * NsPerMs;
    while (SteadyNs() < nEndNs) {
        if (CInterruptFlag::isRaised() || isCancelled() || isOver(nDeadlineNs))
            return false;
        QThread::msleep(SliceMs);
    }
    return !CInterruptFlag::isRaised() && !isCancelled() && !isOver(nDeadlineNs);
}

bool CDeviceReturn::isOver(qint64 nDeadlineNs)
{
    return nDeadlineNs != 0 && SteadyNs() >= nDeadlineNs;
}
