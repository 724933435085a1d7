// SPDX-License-Identifier: LGPL-2.1-or-later
// LastReference: a lost camera's Aravis device kept until its last other reference is gone, then dropped on a thread of the library.
#pragma once

#include <arv.h>

// A device's heartbeat thread emits control-lost with a reference to the device held for the
// emission. Were that the last one (every other dropped meanwhile by a close inside the lost
// callback), the device's finalization would run on the heartbeat thread and join it: GLib
// aborts the process ("Resource deadlock avoided"). A toggle reference holds the device instead;
// once every other reference is gone, a Releaser job drops it, on a thread that may join the
// heartbeat thread.
namespace LastReference {

// Once per device, as its control-lost emission begins.
// Threads: the device's heartbeat thread.
void holdOn(ArvDevice* pDevice);

}
