// SPDX-License-Identifier: LGPL-2.1-or-later
// TriggerSettings: the camera's frame-start trigger as an open found it, written back at close.
#pragma once

#include <arv.h>

#include <string>

// A host that switched the trigger on leaves the camera for the next application as it was
// found: TriggerMode and TriggerSource of the frame-start trigger, and TriggerSelector itself.
struct TriggerSettings {
    // Selects the frame-start trigger to read it where the camera has a selector, and selects
    // again what was selected before.
    // Threads: any, under the grabber's operation lock (open).
    static TriggerSettings read(ArvDevice* pDevice);
    // Writes back what was read; stops at the first failed write (the camera does not answer or
    // refuses, and every further write would meet the same), false then.
    // Threads: a release thread, with the camera the release's alone.
    bool restore(ArvDevice* pDevice) const;

    // Empty where the camera has no selector, or no such feature could be read.
    std::string strSelector;
    std::string strMode;
    std::string strSource;
};
