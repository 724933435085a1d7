// SPDX-License-Identifier: LGPL-2.1-or-later
// GrabberState: the states of a grabber, the moves between them, and whether a state holds a device.
#pragma once

// One value per grabber, changed by Grabber::setState alone and checked by Grabber::isAccessAllowed
// before each operation (docs/threads.md draws the moves).
enum class GrabberState {
    Closed,    // no device
    Open,      // a device, not live; the stream of the last start may be kept, paused
    Live,      // a device, acquisition started and delivery open
    Lost,      // the device's loss was reported; nothing is written to it any more
    Releasing, // no device; the one closed inside a callback is still being released
};

// Threads: any.
const char* stateName(GrabberState state);
// Whether a grabber may go from one state to the other; a move that is not would be a fault of
// the library's.
// Threads: any.
bool isMove(GrabberState from, GrabberState to);
// Whether a grabber in this state holds a device, so that the registry must keep it.
// Threads: any.
bool holdsDevice(GrabberState state);
