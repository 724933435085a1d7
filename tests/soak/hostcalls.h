// The calls the host fuzz makes: from the host's threads, and from inside OnCameraFrame.
#pragma once

enum class HostCall { Create, Open, Start, Snap, SnapDefault, ToggleSnapDisabled, UpdateRecord, UpdateExposure,
                      UpdateOther, Stop, Close, Delete, DeleteNull, List, Pause };

enum class InsideCall { Nothing, ReadFrame, Snap, SnapDefault, UpdateExposure, Stop, Close, Delete, Throw };

// What the observer calls from inside OnCameraFrame. Close and delete of the camera from
// inside its own delivery, and exceptions thrown out of OnCameraFrame, are left out until
// the module copes with them; they go into this list then.
constexpr InsideCall kInsideObserverCallsSafeToday[] = {
    InsideCall::Nothing, InsideCall::ReadFrame, InsideCall::Snap, InsideCall::SnapDefault,
    InsideCall::UpdateExposure, InsideCall::Stop,
};

// A second IStartCamera on a running camera, from the host's thread; off until the module
// copes with it.
constexpr bool kStartWhileRunningSafeToday = false;

const char* HostCallName(HostCall call);
const char* InsideCallName(InsideCall call);
