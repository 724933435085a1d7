// SPDX-License-Identifier: LGPL-2.1-or-later
// ClosedDevice: what a close takes out of a grabber, for the Releaser to release.
#include "closeddevice.h"

#include "logging.h"
#include "opendevices.h"

#include <utility>

void ClosedDevice::release()
{
    if (farewell)
        farewell();
    session.pLive.reset();
    g_signal_handler_disconnect(arv_camera_get_device(session.pCamera), session.nLostHandler);
    g_object_unref(std::exchange(session.pCamera, nullptr));
    OpenDevices::release(session.strName);
    qCDebug(lcGrabber, "closed %s", session.strName.c_str());
    if (onReleased)
        onReleased();
}
