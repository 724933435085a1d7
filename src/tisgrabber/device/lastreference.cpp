// SPDX-License-Identifier: LGPL-2.1-or-later
// LastReference: a lost camera's Aravis device kept until its last other reference is gone, then dropped on a thread of the library.
#include "lastreference.h"

#include "releaser.h"

#include <atomic>

namespace {

// Raised, with release, once a device is held, and read, with acquire, before its toggle
// notification looks at what it holds: the order GLib's toggle reference gives, in terms the
// race detectors see (GLib's own locks are invisible to them).
std::atomic<unsigned> g_nHeld {0};

struct Held {
    // Raised by the first notification that the toggle reference is the last: one job drops it.
    std::atomic<bool> bDropping {false};
};

// Threads: whichever drops the device's last other reference, the heartbeat thread among them.
void onToggle(gpointer pData, GObject* pObject, gboolean bIsLast)
{
    static_cast<void>(g_nHeld.load(std::memory_order_acquire));
    auto* pHeld = static_cast<Held*>(pData);
    if (!bIsLast || pHeld->bDropping.exchange(true))
        return;
    // Left undone rather than run here where no thread can be made: here may be the heartbeat
    // thread the finalization joins.
    Releaser::run(nullptr, [pObject, pHeld] {
        g_object_remove_toggle_ref(pObject, &onToggle, pHeld);
        delete pHeld;
    }, Releaser::WithoutThread::Leave);
}

}

namespace LastReference {

void holdOn(ArvDevice* pDevice)
{
    auto* pHeld = new Held;
    g_nHeld.fetch_add(1, std::memory_order_release);
    g_object_add_toggle_ref(G_OBJECT(pDevice), &onToggle, pHeld);
}

}
