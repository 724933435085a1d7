// SPDX-License-Identifier: LGPL-2.1-or-later
// LossReport: the loss of one open's device, shared by the grabber and the device's control-lost handler.
#include "lossreport.h"

#include "callbackscope.h"
#include "logging.h"

#include <utility>

LossReport::LossReport(HGRABBER hOwner, std::string strDeviceName, std::shared_ptr<LostCallbackSlot> pSlot)
    : hGrabber(hOwner)
    , strName(std::move(strDeviceName))
    , pCallback(std::move(pSlot))
{
}

void LossReport::report()
{
    bLost = true;
    if (bClosed.load())
        return;
    qCWarning(lcGrabber, "lost control of %s", strName.c_str());
    if (bReported.exchange(true))
        return;
    LostCallbackSlot::Callback callback;
    {
        MutexLock lock(pCallback->mutex);
        callback = pCallback->callback;
    }
    if (callback.pfn != nullptr) {
        CallbackScope scope(hGrabber, CallbackScope::Kind::Lost);
        callback.pfn(hGrabber, callback.pUserData);
    }
}
