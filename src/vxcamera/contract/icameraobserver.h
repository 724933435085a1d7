// SPDX-License-Identifier: LGPL-2.1-or-later
// ICameraObserver: the host's receiver of frames.
#pragma once

class ICameraObject;

// Implemented by the host. OnCameraFrame is the second declared operation: the module calls
// it through that entry of the table, once per delivered frame, on the grabber library's
// thread, with the camera object whose frame fields describe the frame. It must not stop or
// close a running camera from inside the call unless it accepts that the stop then does not
// wait for this delivery.
class ICameraObserver {
public:
    virtual ~ICameraObserver() = default;
    virtual void OnCameraFrame(ICameraObject* pCamera) = 0;
};
