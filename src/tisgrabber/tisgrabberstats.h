// Stream counters of the grabber library, outside the module's set of calls; hosts resolve it by name.
#pragma once

#include "tisgrabber.h"

#include <cstdint>

extern "C" {

typedef struct TIS_StreamCounters {
    uint64_t nCompleted;
    uint64_t nIncomplete;
    uint64_t nLost;
} TIS_StreamCounters;

// Counters of the stream of the device with this unique name, open in any grabber of this process.
// 1 and the counters filled when such a device is open, 0 otherwise.
TISGRABBER_API int32_t TIS_GetStreamCounters(const char* szUniqueName, TIS_StreamCounters* pCounters);

}
