// SPDX-License-Identifier: LGPL-2.1-or-later
// GrabberModel: the answer each call must get from a grabber whose state one thread alone changes.
#pragma once

#include <cstdint>

// The soak's own grabbers: one host thread makes every call that changes the grabber's state,
// their callbacks make none, and the camera is opened by no other grabber; so each answer
// follows from the calls before it. Each function answers what the call must answer, and
// moves the model as the call moves the grabber.
class GrabberModel {
public:
    enum class State { Closed, Open, Live };

    explicit GrabberModel(int32_t nColourFormat);

    State state() const { return m_state; }
    int32_t open();
    int32_t close();
    int32_t start();
    int32_t stop();
    // A format is refused while live unless the camera gives it already.
    int32_t setFormat(int32_t nColourFormat);
    // Trigger, software trigger, properties and the image description: the device's.
    int32_t onDevice() const;

private:
    // The camera's pixel format a colour format asks for: RGB24 and RGB32 ask for the same one.
    static int32_t cameraFormatOf(int32_t nColourFormat);

    State m_state = State::Closed;
    // The camera keeps its pixel format from one open to the next.
    int32_t m_nCameraFormat;
};
