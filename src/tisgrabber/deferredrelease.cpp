// ClosedDevice and DeferredRelease: what a close takes out of a grabber, released at once or, for
// a close from inside one of the grabber's own callbacks, on a thread of the library afterwards.
#include "deferredrelease.h"

#include "logging.h"
#include "opendevices.h"
#include "registry.h"

#include <system_error>
#include <utility>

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
    if (hReclaim != nullptr)
        Registry::reclaimLater(hReclaim);
}

DeferredRelease::~DeferredRelease()
{
    wait();
}

void DeferredRelease::start(ClosedDevice device)
{
    wait();
    auto* pDevice = new ClosedDevice(std::move(device));
    try {
        std::thread releaser([pDevice] {
            pDevice->release();
            delete pDevice;
        });
        std::lock_guard<std::mutex> lock(m_mutex);
        m_thread = std::move(releaser);
    } catch (const std::system_error& error) {
        // Released or even destroyed here, it would wait for the very callback that closes it,
        // so without a thread it is left as it is.
        qCWarning(lcGrabber, "close %s: no thread to release the device on (%s); it stays claimed",
                  pDevice->strName.c_str(), error.what());
    }
}

void DeferredRelease::wait()
{
    std::thread releaser;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        releaser = std::move(m_thread);
    }
    if (releaser.joinable())
        releaser.join();
}
