// SPDX-License-Identifier: LGPL-2.1-or-later
// Registry: the grabbers of this process by handle, so that a handle is checked before it is used.
#include "registry.h"

#include "callbackscope.h"

#include <cstdint>
#include <map>

namespace {

// Guards every field below; held for the map edit or lookup only, never while a grabber
// works. A handle is known while g_nFirstHandle <= handle <= g_nLastHandle.
Mutex g_mutex;
uintptr_t g_nFirstHandle TS_GUARDED_BY(g_mutex) = 1;
uintptr_t g_nLastHandle TS_GUARDED_BY(g_mutex) = 0;
std::map<HGRABBER, std::shared_ptr<Grabber>> g_grabbers TS_GUARDED_BY(g_mutex);
std::vector<HGRABBER> g_reclaimLater TS_GUARDED_BY(g_mutex);

// With g_mutex held: the grabber if no call uses it and it holds nothing, taken out of the map.
// Waits on no lock of the grabber's: the watch thread may hold its operation lock for seconds,
// and every call on every grabber would wait behind g_mutex meanwhile.
std::shared_ptr<Grabber> takeIfIdle(HGRABBER hGrabber) TS_REQUIRES(g_mutex)
{
    auto it = g_grabbers.find(hGrabber);
    // Every other reference is a lease, and leases are only made under g_mutex: with none, no
    // host thread is inside the grabber, and one without a device has no Aravis thread either.
    if (it == g_grabbers.end() || it->second.use_count() != 1 || !it->second->isBlank())
        return nullptr;
    std::shared_ptr<Grabber> pGrabber = std::move(it->second);
    g_grabbers.erase(it);
    return pGrabber;
}

// Host thread, g_mutex free: the grabbers noted for reclaiming that hold nothing and are in no
// call go, destroyed outside the lock; one in a call is reclaimed when its lease ends.
void reclaimNoted()
{
    std::vector<std::shared_ptr<Grabber>> idle;
    {
        MutexLock lock(g_mutex);
        for (HGRABBER hGrabber : g_reclaimLater) {
            if (std::shared_ptr<Grabber> pGrabber = takeIfIdle(hGrabber))
                idle.push_back(std::move(pGrabber));
        }
        g_reclaimLater.clear();
    }
}

}

namespace Registry {

Lease::Lease(std::shared_ptr<Grabber> pGrabber)
    : m_pGrabber(std::move(pGrabber))
{
}

Lease::~Lease()
{
    if (m_pGrabber == nullptr)
        return;
    const HGRABBER hGrabber = m_pGrabber->handle();
    m_pGrabber.reset();
    // On a callback's thread the grabber may still be releasing what it closed there, and its
    // destruction would wait for this very thread; a later call from the host reclaims it.
    if (CallbackScope::insideAny())
        return;
    std::shared_ptr<Grabber> pIdle;
    {
        MutexLock lock(g_mutex);
        pIdle = takeIfIdle(hGrabber);
    }
    reclaimNoted();
}

void reclaimLater(HGRABBER hGrabber)
{
    MutexLock lock(g_mutex);
    g_reclaimLater.push_back(hGrabber);
}

HGRABBER create()
{
    MutexLock lock(g_mutex);
    return reinterpret_cast<HGRABBER>(++g_nLastHandle);
}

Lease find(HGRABBER hGrabber)
{
    MutexLock lock(g_mutex);
    const auto nHandle = reinterpret_cast<uintptr_t>(hGrabber);
    if (nHandle < g_nFirstHandle || nHandle > g_nLastHandle)
        return {};
    auto it = g_grabbers.find(hGrabber);
    if (it == g_grabbers.end())
        it = g_grabbers.emplace(hGrabber, std::make_shared<Grabber>(hGrabber, &Registry::reclaimLater)).first;
    return Lease(it->second);
}

size_t heldCount()
{
    MutexLock lock(g_mutex);
    return g_grabbers.size();
}

std::vector<std::shared_ptr<Grabber>> takeAll()
{
    std::vector<std::shared_ptr<Grabber>> grabbers;
    MutexLock lock(g_mutex);
    for (auto& entry : g_grabbers)
        grabbers.push_back(std::move(entry.second));
    g_grabbers.clear();
    g_reclaimLater.clear();
    g_nFirstHandle = g_nLastHandle + 1;
    return grabbers;
}

}
