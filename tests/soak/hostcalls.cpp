// SPDX-License-Identifier: LGPL-2.1-or-later
// The calls the host fuzz makes: from the host's threads, and from inside OnCameraFrame.
#include "hostcalls.h"

// Turns a call into the fixed label for its row in the fuzz's closing table; the literals need no
// freeing. The switch has no default, so a compiler that checks enum switches can report an
// enumerator without a label.
const char* HostCallName(HostCall call)
{
    switch (call) {
    case HostCall::Create: return "Camera_Create";
    case HostCall::Open: return "IOpenCamera";
    case HostCall::Start: return "IStartCamera";
    case HostCall::Snap: return "ISnapCamera";
    case HostCall::SnapDefault: return "ISnapDefault";
    // No module call: the host flips the flag in its own parameter record.
    case HostCall::ToggleSnapDisabled: return "bSnapDisabled toggled";
    // Here the host edits its record, then passes a null change.
    case HostCall::UpdateRecord: return "IUpdateParam(record)";
    case HostCall::UpdateExposure: return "IUpdateParam(exposure)";
    case HostCall::UpdateOther: return "IUpdateParam(other type)";
    case HostCall::Stop: return "IStopCamera";
    case HostCall::Close: return "ICloseCamera";
    case HostCall::Delete: return "Camera_Delete";
    case HostCall::DeleteNull: return "Camera_Delete(null)";
    case HostCall::List: return "IGetCameraList";
    case HostCall::Pause: return "pause";
    }
    // Reached only by a value outside the enumerators, such as 15 when Pause is 14.
    return "?";
}

// Some labels equal those of HostCallName; the table prints the two groups under separate
// headings.
const char* InsideCallName(InsideCall call)
{
    switch (call) {
    case InsideCall::Nothing: return "nothing";
    case InsideCall::ReadFrame: return "frame fields read";
    case InsideCall::Snap: return "ISnapCamera";
    case InsideCall::SnapDefault: return "ISnapDefault";
    case InsideCall::UpdateExposure: return "IUpdateParam(exposure)";
    case InsideCall::Stop: return "IStopCamera";
    case InsideCall::Close: return "ICloseCamera";
    case InsideCall::Delete: return "Camera_Delete";
    case InsideCall::Throw: return "throw";
    }
    return "?";
}
