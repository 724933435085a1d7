// SPDX-License-Identifier: LGPL-2.1-or-later
// LastReference: a lost camera's Aravis device kept until its last other reference is gone, then dropped on a thread of the library.
#include "lastreference.h"

#include "releaser.h"

#include <atomic>

namespace {

struct Held {
    // Raised by the first notification that the toggle reference is the last: one job drops it.
    std::atomic<bool> bDropping {false};
};

// Threads: whichever drops the device's last other reference, the heartbeat thread among them.
void onToggle(gpointer pData, GObject* pObject, gboolean bIsLast)
{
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
    g_object_add_toggle_ref(G_OBJECT(pDevice), &onToggle, new Held);
}

}
