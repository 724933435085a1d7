// DeliveryGate: lets frame callbacks through while live and lets a stop wait for the one running.
#include "deliverygate.h"

#include "callbackscope.h"

// Passes frame callbacks from the stream thread only while the gate is open. The lock covers the
// state but not the callback itself, so enter marks it as running and leave wakes a waiting close.
// A new registration takes effect at the next enter.
void DeliveryGate::setCallback(FrameCallback callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = callback;
}

void DeliveryGate::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
}

bool DeliveryGate::close()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Cleared before the wait, so enter admits no further callback meanwhile.
    m_bOpen = false;
    if (m_bRunning && CallbackScope::insideFrame(m_pOwner))
        return true;
    m_idle.wait(lock, [this] { return !m_bRunning; });
    return false;
}

bool DeliveryGate::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bOpen;
}

bool DeliveryGate::enter(FrameCallback& callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bOpen || m_callback.pfn == nullptr)
        return false;
    callback = m_callback;
    m_bRunning = true;
    return true;
}

void DeliveryGate::leave()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bRunning = false;
    }
    m_idle.notify_all();
}
