// SPDX-License-Identifier: LGPL-2.1-or-later
// closeLibrary: the library's close, every grabber's device closed and released before Aravis shuts down.
#include "libraryclose.h"

#include "callbackscope.h"
#include "library.h"
#include "logging.h"
#include "registry.h"
#include "releaser.h"

void closeLibrary()
{
    if (CallbackScope::insideAny()) {
        qCDebug(lcGrabber, "close library: refused inside a callback, whose thread it would join");
        return;
    }
    if (!Library::forgetDevices())
        return;
    for (const auto& pGrabber : Registry::takeAll())
        pGrabber->close();
    // Aravis must not shut down under the release of a lost device.
    Releaser::waitForAll();
    Library::shutDownAravis();
}
