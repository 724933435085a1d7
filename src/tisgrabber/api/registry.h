// SPDX-License-Identifier: LGPL-2.1-or-later
// Registry: the grabbers of this process by handle, so that a handle is checked before it is used.
#pragma once

#include "grabber.h"

#include <memory>
#include <vector>

// Handles are numbers given out in order and never twice, so a stale handle never reaches a
// newer grabber. A handle's Grabber exists only while it holds something a fresh grabber
// would not (a device, callbacks): the one of a handle that the host closed and dropped is
// reclaimed, and made afresh should the handle be used again, so a process that opens and
// closes cameras for ever keeps only a number per library session.
namespace Registry {

// The host's use of one grabber for the length of a call; on its end the grabber is
// reclaimed if it holds nothing.
class Lease {
public:
    Lease() = default;
    // Threads: any, under the registry's lock (find).
    explicit Lease(std::shared_ptr<Grabber> pGrabber);
    // Threads: any; reclaims only outside every callback, and never waits on the grabber's locks.
    ~Lease();
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    explicit operator bool() const { return m_pGrabber != nullptr; }
    Grabber& operator*() const { return *m_pGrabber; }

private:
    std::shared_ptr<Grabber> m_pGrabber;
};

// Threads: any.
HGRABBER create();
// Any thread: the grabber's device was released on a thread of the library after a close
// from inside its own callback, where no lease could reclaim it; the next host call does.
// Threads: the thread that released a device closed inside a callback.
void reclaimLater(HGRABBER hGrabber);
// Empty for a handle this library did not give out, or gave out before IC_CloseLibrary.
// Threads: any.
Lease find(HGRABBER hGrabber);
// Every grabber that holds something; the handles given out so far are forgotten.
// Threads: host (IC_CloseLibrary).
std::vector<std::shared_ptr<Grabber>> takeAll();
// How many grabbers exist, which is how many hold something or are in a call; diagnostics.
// Threads: any.
size_t heldCount();

}
