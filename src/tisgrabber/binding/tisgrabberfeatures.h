// SPDX-License-Identifier: LGPL-2.1-or-later
// The GenICam features of an open device, listed, read and written by name, outside the module's set of calls; hosts resolve them by name.
#pragma once

#include "tisgrabber.h"

#include <cstdint>

extern "C" {

// What a feature is, as its GenICam description declares it.
enum {
    TIS_FEATURE_OTHER = 0,       // a node the calls read as text only (a register, a port)
    TIS_FEATURE_INTEGER = 1,
    TIS_FEATURE_FLOAT = 2,
    TIS_FEATURE_BOOLEAN = 3,
    TIS_FEATURE_ENUMERATION = 4,
    TIS_FEATURE_STRING = 5,
    TIS_FEATURE_COMMAND = 6,     // executed by TIS_SetFeature, with no value
};

// nAccess: what the description allows at all.
enum {
    TIS_FEATURE_READABLE = 1,
    TIS_FEATURE_WRITABLE = 2,
};

// nNow: whether the feature can be written at this moment, or why not.
enum {
    TIS_FEATURE_NOW_WRITABLE = 0,
    TIS_FEATURE_NOW_READ_ONLY = 1,       // the description makes it read-only
    TIS_FEATURE_NOW_LOCKED = 2,          // locked by another feature now (often while acquiring)
    TIS_FEATURE_NOW_NOT_AVAILABLE = 3,   // not available in the camera's present state
    TIS_FEATURE_NOW_NOT_IMPLEMENTED = 4, // described, but the camera does not implement it
};

// nFlags
enum {
    TIS_FEATURE_HAS_RANGE = 1,     // nMin/nMax (integer) or dMin/dMax (float) hold the bounds
    TIS_FEATURE_HAS_INCREMENT = 2, // nIncrement (integer) or dIncrement (float) is the step
};

// A plain C struct of fixed-width fields and zero-terminated char arrays, the same for every
// compiler of the host. Versioned by its size: the caller sets nSize to the size it knows
// (sizeof(TIS_FeatureInfo) of its header); the library fills no byte past it, refuses a size
// below TIS_FEATURE_INFO_SIZE_1 and writes back the size it filled. Later versions only append
// fields. The strings are the camera's own (its description's and its registers'), cut to
// fit: outside input to the host.
typedef struct TIS_FeatureInfo {
    uint32_t nSize;
    uint32_t nType;   // TIS_FEATURE_*
    uint32_t nAccess; // TIS_FEATURE_READABLE | TIS_FEATURE_WRITABLE
    uint32_t nNow;    // TIS_FEATURE_NOW_*
    uint32_t nFlags;  // TIS_FEATURE_HAS_*
    uint32_t nReserved;
    int64_t nMin;
    int64_t nMax;
    int64_t nIncrement;
    double dMin;
    double dMax;
    double dIncrement;
    char szName[128];
    char szCategory[128];  // the category that lists it
    char szValue[256];     // the value as text (an enumeration's entry name, true or false);
                           // empty when it cannot be read
    char szUnit[32];
    char szEntries[1024];  // an enumeration's entries available now, by name, comma-separated
    char szDescription[256];
} TIS_FeatureInfo;
#define TIS_FEATURE_INFO_SIZE_1 1896
static_assert(sizeof(TIS_FeatureInfo) == TIS_FEATURE_INFO_SIZE_1, "the fields' sizes are part of the binary interface");

// The number of features of the device with this unique name, open in any grabber of this
// process: every feature node its description lists under a category, each once (categories
// themselves are not counted). -1 when no grabber holds the device.
TISGRABBER_API int32_t TIS_GetFeatureCount(const char* szUniqueName);

// The feature at this index, in the description's order (0 to count - 1), or the feature of
// this name: described and its value read now. 1 and the fields filled; 0 for an index out of
// range, an unknown name, a size below TIS_FEATURE_INFO_SIZE_1 or no device.
TISGRABBER_API int32_t TIS_GetFeature(const char* szUniqueName, int32_t nIndex, TIS_FeatureInfo* pInfo);
TISGRABBER_API int32_t TIS_FindFeature(const char* szUniqueName, const char* szFeature, TIS_FeatureInfo* pInfo);

// The answers of TIS_SetFeature.
enum {
    TIS_FEATURE_SET = 1,           // written (a command: executed)
    TIS_FEATURE_NO_DEVICE = 0,     // no grabber holds the device, or it is lost
    TIS_FEATURE_UNKNOWN = -1,      // no such feature
    TIS_FEATURE_NOT_WRITABLE = -2, // not writable now: TIS_FindFeature's nNow says why
    TIS_FEATURE_NOT_A_VALUE = -3,  // the text is not a value of the feature's type
    TIS_FEATURE_OUT_OF_RANGE = -4, // outside the range, off the increment, or not an entry available now
    TIS_FEATURE_REFUSED = -5,      // the camera answered the write with an error (logged)
};

// Writes the value, given as text as TIS_FeatureInfo's szValue shows it (integers in decimal
// or 0x hex, floats in decimal, true/false or 1/0, an entry's name), after GenICam's own checks:
// the access, the range and increment, the entries available now. A command takes a null or
// empty value and is executed. Goes through the camera's node map, as every feature of the
// description does: no register is written but as the description says.
TISGRABBER_API int32_t TIS_SetFeature(const char* szUniqueName, const char* szFeature, const char* szValue);

}
