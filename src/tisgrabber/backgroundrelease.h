// BackgroundRelease: the Aravis objects of a lost device, released on threads of the library.
#pragma once

#include "livestream.h"

#include <arv.h>

#include <memory>
#include <string>

// Releasing the stream or the device of a vanished camera makes Aravis write its goodbye
// registers (the stream channel's port, the control privilege) and wait out the control
// protocol's timeout on each, about 2.5 s apiece. Once the library has seen the loss, stop and
// close hand the objects here and return at once; the device's name stays held in OpenDevices
// until they are gone.
namespace BackgroundRelease {

// Joins the stream's thread at once, so no frame path runs on return, then releases the stream
// and the camera (either may be null) on a thread of its own and ends the name's release in
// OpenDevices. The caller has begun that release while it held the name. Never from a stream
// thread.
void start(const std::string& strName, std::unique_ptr<LiveStream> pLive, ArvCamera* pCamera);

// Waits until every release started so far is done; before Aravis shuts down.
void waitForAll();

}
