// SPDX-License-Identifier: LGPL-2.1-or-later
// DeliveryGate: lets frame callbacks through while live and lets a stop wait for the one running.
#include "deliverygate.h"

#include "callbackscope.h"

void DeliveryGate::setCallback(FrameCallback callback)
{
    MutexLock lock(m_mutex);
    m_callback = callback;
}

void DeliveryGate::open()
{
    MutexLock lock(m_mutex);
    m_bOpen = true;
}

void DeliveryGate::shut()
{
    MutexLock lock(m_mutex);
    m_bOpen = false;
}

bool DeliveryGate::waitIdle()
{
    MutexLock lock(m_mutex);
    if (m_bRunning && CallbackScope::insideFrame(m_pOwner))
        return true;
    while (m_bRunning)
        m_idle.wait(lock);
    return false;
}

bool DeliveryGate::close()
{
    shut();
    return waitIdle();
}

bool DeliveryGate::isOpen() const
{
    MutexLock lock(m_mutex);
    return m_bOpen;
}

bool DeliveryGate::enter(FrameCallback& callback)
{
    MutexLock lock(m_mutex);
    if (!m_bOpen || m_callback.pfn == nullptr)
        return false;
    callback = m_callback;
    m_bRunning = true;
    return true;
}

void DeliveryGate::leave()
{
    {
        MutexLock lock(m_mutex);
        m_bRunning = false;
    }
    m_idle.notifyAll();
}
