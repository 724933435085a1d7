// ClosedDevice: what a close takes out of a grabber, for the Releaser to release.
#include "closeddevice.h"

#include "logging.h"
#include "opendevices.h"

void ClosedDevice::release()
{
    if (pWatch != nullptr)
        pWatch->stop();
    if (farewell)
        farewell();
    pLive.reset();
    g_signal_handler_disconnect(arv_camera_get_device(pCamera), nLostHandler);
    g_object_unref(pCamera);
    OpenDevices::release(strName);
    qCDebug(lcGrabber, "closed %s", strName.c_str());
    if (onReleased)
        onReleased();
}
