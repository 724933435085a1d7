// SPDX-License-Identifier: LGPL-2.1-or-later
// The calls the host fuzz makes: from the host's threads, and from inside OnCameraFrame.
#pragma once

enum class HostCall { Create, Open, Start, Snap, SnapDefault, ToggleSnapDisabled, UpdateRecord, UpdateExposure,
                      UpdateOther, Stop, Close, Delete, DeleteNull, List, Pause };

enum class InsideCall { Nothing, ReadFrame, Snap, SnapDefault, UpdateExposure, Stop, Close, Delete, Throw };

// What the observer calls from inside OnCameraFrame: every call the host may make there,
// close and delete of the camera in its own delivery and exceptions out of OnCameraFrame
// included. A call the module cannot take yet is left out of this list until it can.
constexpr InsideCall kInsideObserverCalls[] = {
    InsideCall::Nothing, InsideCall::ReadFrame, InsideCall::Snap, InsideCall::SnapDefault,
    InsideCall::UpdateExposure, InsideCall::Stop, InsideCall::Close, InsideCall::Delete, InsideCall::Throw,
};

// A second IStartCamera on a running camera, from the host's thread.
constexpr bool kStartWhileRunning = true;

const char* HostCallName(HostCall call);
const char* InsideCallName(InsideCall call);
