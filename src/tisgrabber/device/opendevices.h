// SPDX-License-Identifier: LGPL-2.1-or-later
// OpenDevices: the devices open in some grabber of this process, by unique name, with their counters.
#pragma once

#include "mutex.h"
#include "streamcounters.h"
#include "tisgrabber.h"

#include <memory>
#include <string>

namespace OpenDevices {

// Guards the names claimed, their holders and counters, and those being released; taken by
// open and close, by counter readers and by the threads that release devices, for the map edit
// only. Taken under a grabber's operation lock (claim), never around it.
extern Mutex g_mutex;

// False when another grabber of this process holds the name already.
// Threads: host or inside a callback, under the grabber's operation lock (open).
bool claim(const std::string& strName, HGRABBER hHolder, std::shared_ptr<const StreamCounters> pCounters) TS_EXCLUDES(g_mutex);
// The grabber has closed the device from inside one of its callbacks, or after its loss; the
// name stays claimed until its release, on a thread of the library, has ended.
// Threads: host or inside a callback (close), outside the grabber's operation lock.
void markReleasing(const std::string& strName) TS_EXCLUDES(g_mutex);
// Threads: any: an open that fails, or the thread that releases the device.
void release(const std::string& strName) TS_EXCLUDES(g_mutex);
// Returns at once unless the name is being released; then once it is free. Never from inside
// a callback, which the release may be waiting for.
// Threads: host, outside every callback and every lock of the grabber.
void waitWhileReleasing(const std::string& strName) TS_EXCLUDES(g_mutex);
// Null when no grabber holds the name, also while it is being released.
// Threads: any.
std::shared_ptr<const StreamCounters> counters(const std::string& strName) TS_EXCLUDES(g_mutex);
HGRABBER holder(const std::string& strName) TS_EXCLUDES(g_mutex);

}
