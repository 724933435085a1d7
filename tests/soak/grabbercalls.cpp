// SPDX-License-Identifier: LGPL-2.1-or-later
// The soak's calls on one grabber through the library's C interface, each watched for a hang, and the draw of one by weight.
#include "grabbercalls.h"

#include "hangwatch.h"

#include <chrono>
#include <thread>

namespace {

// Neither a colour format of the library's nor a property it knows.
constexpr int32_t kUnknownFormat = 3;
constexpr int32_t kUnknownProperty = 77;

constexpr int32_t kFormats[] = {IC_COLORFORMAT_Y800, IC_COLORFORMAT_Y16, IC_COLORFORMAT_RGB24, IC_COLORFORMAT_RGB32, IC_COLORFORMAT_NONE};

int32_t makeSimple(HGRABBER hGrabber, GrabberCall call, const CallArguments& arguments, const Callbacks& callbacks)
{
    switch (call) {
    case GrabberCall::Open:
        return IC_OpenDevByUniqueName(hGrabber, arguments.szCamera);
    case GrabberCall::Close:
        return IC_CloseVideoCaptureDevice(hGrabber);
    case GrabberCall::Start:
        return IC_StartLive(hGrabber, 0);
    case GrabberCall::Stop:
        return IC_StopLive(hGrabber);
    case GrabberCall::SetFormat:
        return IC_SetFormat(hGrabber, arguments.nValue);
    case GrabberCall::SetUnknownFormat:
        return IC_SetFormat(hGrabber, kUnknownFormat);
    case GrabberCall::EnableTrigger:
        return IC_EnableTrigger(hGrabber, arguments.nValue);
    case GrabberCall::SoftwareTrigger:
        return IC_SoftwareTrigger(hGrabber);
    case GrabberCall::SetProperty:
        return IC_SetCameraProperty(hGrabber, IC_CAMERA_PROPERTY_EXPOSURE, arguments.nValue);
    case GrabberCall::SetUnknownProperty:
        return IC_SetCameraProperty(hGrabber, kUnknownProperty, arguments.nValue);
    case GrabberCall::SetCallbacks:
        return IC_SetCallbacks(hGrabber, callbacks.pfnFrame, callbacks.pFrameData, callbacks.pfnLost, callbacks.pLostData);
    case GrabberCall::ClearCallbacks:
        return IC_SetCallbacks(hGrabber, nullptr, nullptr, nullptr, nullptr);
    default:
        return -1;
    }
}

}

const char* nameOf(GrabberCall call)
{
    switch (call) {
    case GrabberCall::Open: return "IC_OpenDevByUniqueName";
    case GrabberCall::Close: return "IC_CloseVideoCaptureDevice";
    case GrabberCall::Start: return "IC_StartLive";
    case GrabberCall::Stop: return "IC_StopLive";
    case GrabberCall::SetFormat: return "IC_SetFormat";
    case GrabberCall::SetUnknownFormat: return "IC_SetFormat of an unknown format";
    case GrabberCall::EnableTrigger: return "IC_EnableTrigger";
    case GrabberCall::SoftwareTrigger: return "IC_SoftwareTrigger";
    case GrabberCall::PropertyRange: return "IC_CameraPropertyGetRange";
    case GrabberCall::SetProperty: return "IC_SetCameraProperty";
    case GrabberCall::SetUnknownProperty: return "IC_SetCameraProperty of an unknown property";
    case GrabberCall::Describe: return "IC_GetImageDescription";
    case GrabberCall::SetCallbacks: return "IC_SetCallbacks";
    case GrabberCall::ClearCallbacks: return "IC_SetCallbacks to none";
    case GrabberCall::Pause: return "a pause";
    case GrabberCall::Nothing: return "nothing";
    }
    return "a call";
}

GrabberCall drawCall(std::mt19937_64& random, const CallWeights& weights)
{
    std::discrete_distribution<int> draw(weights.begin(), weights.end());
    return static_cast<GrabberCall>(draw(random));
}

int32_t drawFormat(std::mt19937_64& random)
{
    return kFormats[random() % (sizeof kFormats / sizeof kFormats[0])];
}

// Within the fake camera's exposure range, 10 us to 10 s.
int32_t drawExposure(std::mt19937_64& random)
{
    return static_cast<int32_t>(100 + random() % 20000);
}

CallAnswer makeCall(HGRABBER hGrabber, GrabberCall call, const CallArguments& arguments, const Callbacks& callbacks,
                    std::mt19937_64& random)
{
    CallAnswer answer;
    const HangWatch watch(nameOf(call));
    switch (call) {
    case GrabberCall::PropertyRange:
        answer.nAnswer = IC_CameraPropertyGetRange(hGrabber, IC_CAMERA_PROPERTY_EXPOSURE, &answer.aValues[0], &answer.aValues[1]);
        break;
    case GrabberCall::Describe: {
        int32_t nFormat = 0;
        answer.nAnswer = IC_GetImageDescription(hGrabber, &answer.aValues[0], &answer.aValues[1], &answer.aValues[2], &nFormat);
        break;
    }
    case GrabberCall::Pause:
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
        break;
    case GrabberCall::Nothing:
        break;
    default:
        answer.nAnswer = makeSimple(hGrabber, call, arguments, callbacks);
        break;
    }
    return answer;
}

const char* statelessFault(GrabberCall call, const CallAnswer& answer)
{
    switch (call) {
    case GrabberCall::SetUnknownFormat:
        return answer.nAnswer != IC_ERROR ? "an unknown colour format was taken" : nullptr;
    case GrabberCall::SetUnknownProperty:
        return answer.nAnswer != IC_ERROR ? "an unknown property was set" : nullptr;
    case GrabberCall::SetCallbacks:
    case GrabberCall::ClearCallbacks:
        return answer.nAnswer != IC_SUCCESS ? "setting the callbacks failed" : nullptr;
    case GrabberCall::PropertyRange:
        return answer.nAnswer == IC_SUCCESS && answer.aValues[0] > answer.aValues[1] ? "a property range with its minimum above its maximum" : nullptr;
    case GrabberCall::Describe: {
        const int32_t nBits = answer.aValues[2];
        const bool bDepth = nBits == 8 || nBits == 16 || nBits == 24;
        return answer.nAnswer == IC_SUCCESS && (answer.aValues[0] <= 0 || answer.aValues[1] <= 0 || !bDepth)
            ? "an image description without a size or with an odd depth"
            : nullptr;
    }
    default:
        return nullptr;
    }
}
