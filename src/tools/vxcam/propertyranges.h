// SPDX-License-Identifier: LGPL-2.1-or-later
// CPropertyRanges: the exposure and gain ranges of a device the module has open, asked of the grabber library.
#pragma once

#include <cstdint>

// The module answers nothing about the values it applies: an exposure the camera refuses is
// passed on and refused in silence, and a gain outside the camera's range is dropped. So
// that a host can say so, the tool asks the grabber library next to the module (through
// CLibraryExtras) for the two ranges the module itself asks for, of the device the module
// holds; the tool opens nothing itself.
class CPropertyRanges {
public:
    struct Range {
        bool bKnown = false;
        int32_t nMin = 0;
        int32_t nMax = 0;
        bool contains(int32_t nValue) const { return nValue >= nMin && nValue <= nMax; }
    };

    struct Ranges {
        Range exposure; // the library's own unit for it: microseconds
        Range gain;     // the camera's own units
    };
};
