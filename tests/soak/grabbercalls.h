// SPDX-License-Identifier: LGPL-2.1-or-later
// The soak's calls on one grabber through the library's C interface, each watched for a hang, and the draw of one by weight.
#pragma once

#include "tisgrabber.h"

#include <array>
#include <cstdint>
#include <random>

enum class GrabberCall {
    Open, Close, Start, Stop, SetFormat, SetUnknownFormat, EnableTrigger, SoftwareTrigger, PropertyRange, SetProperty,
    SetUnknownProperty, Describe, SetCallbacks, ClearCallbacks, Pause, Nothing
};
constexpr int kGrabberCalls = static_cast<int>(GrabberCall::Nothing) + 1;

// How often each call is drawn, in the order of GrabberCall.
using CallWeights = std::array<int, kGrabberCalls>;

// What a call takes beyond its grabber, drawn with it.
struct CallArguments {
    const char* szCamera = nullptr; // the camera an open names
    int32_t nValue = 0;             // the colour format, trigger on or off, the exposure
};

struct Callbacks {
    FRAME_READY_CALLBACK pfnFrame = nullptr;
    void* pFrameData = nullptr;
    DEVICE_LOST_CALLBACK pfnLost = nullptr;
    void* pLostData = nullptr;
};

// The call's answer, and what it wrote: a property's range or the image's width, height and depth.
struct CallAnswer {
    int32_t nAnswer = -1;
    int32_t aValues[3] = {0, 0, 0};
};

// A literal naming the call, for the hang watch and the counts.
const char* nameOf(GrabberCall call);
GrabberCall drawCall(std::mt19937_64& random, const CallWeights& weights);
// The colour formats and exposures the calls draw from: formats of other sizes, so a change
// renews the kept stream.
int32_t drawFormat(std::mt19937_64& random);
int32_t drawExposure(std::mt19937_64& random);
// Makes the call under a hang watch; Pause sleeps up to 20 ms, Nothing does nothing.
CallAnswer makeCall(HGRABBER hGrabber, GrabberCall call, const CallArguments& arguments, const Callbacks& callbacks,
                    std::mt19937_64& random);
// Whatever the grabber's state: what is wrong with the answer (a literal), or null.
const char* statelessFault(GrabberCall call, const CallAnswer& answer);
