// SPDX-License-Identifier: LGPL-2.1-or-later
// GrabberState: the states of a grabber, the moves between them, and whether a state holds a device.
#include "grabberstate.h"

const char* stateName(GrabberState state)
{
    switch (state) {
    case GrabberState::Closed:
        return "closed";
    case GrabberState::Open:
        return "open";
    case GrabberState::Live:
        return "live";
    case GrabberState::Lost:
        return "lost";
    case GrabberState::Releasing:
        return "releasing";
    }
    return "unknown";
}

bool isMove(GrabberState from, GrabberState to)
{
    switch (from) {
    case GrabberState::Closed:
        return to == GrabberState::Open;
    case GrabberState::Open:
        return to == GrabberState::Live || to == GrabberState::Lost || to == GrabberState::Closed || to == GrabberState::Releasing;
    case GrabberState::Live:
        return to == GrabberState::Open || to == GrabberState::Lost || to == GrabberState::Closed || to == GrabberState::Releasing;
    case GrabberState::Lost:
        return to == GrabberState::Closed || to == GrabberState::Releasing;
    case GrabberState::Releasing:
        return to == GrabberState::Closed || to == GrabberState::Open;
    }
    return false;
}

bool holdsDevice(GrabberState state)
{
    return state == GrabberState::Open || state == GrabberState::Live || state == GrabberState::Lost;
}
