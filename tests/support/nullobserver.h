// SPDX-License-Identifier: LGPL-2.1-or-later
// NullObserver: a host's observer that takes each frame and does nothing with it.
#pragma once

#include "icameraobserver.h"

class NullObserver : public ICameraObserver {
public:
    void OnCameraFrame(ICameraObject*) override {}
};
