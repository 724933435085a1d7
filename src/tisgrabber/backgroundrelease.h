// BackgroundRelease: the Aravis objects of a lost device, released on threads of the library.
#pragma once

#include "deferredrelease.h"

// Releasing the stream or the device of a vanished camera makes Aravis write its goodbye
// registers (the stream channel's port, the control privilege) and wait out the control
// protocol's timeout on each, about 2.5 s apiece. Once the library has seen the loss, stop only
// joins the stream's thread and close leaves the objects here, and both return at once; the
// device's name stays held in OpenDevices
// until they are gone, so that an open of it waits and the goodbye writes never reach a camera
// that came back and was opened again.
namespace BackgroundRelease {

// Joins the stream's thread at once, so no frame path runs on return, then releases the device
// on a thread of its own. The caller has marked the name as releasing in OpenDevices. Never
// from the device's own stream or heartbeat thread (a close there is a close from inside a
// callback, released by DeferredRelease).
void start(ClosedDevice device);

// Waits until every release started so far is done; before Aravis shuts down.
void waitForAll();

}
