// SPDX-License-Identifier: LGPL-2.1-or-later
// extendedIds: whether a camera streams with 64-bit block ids, in the extended GVSP header.
#pragma once

#include <arv.h>

// Set by the camera's GevGVSPExtendedIDMode; a camera without the feature streams standard
// 16-bit ids.
// Threads: host or watch, under the grabber's operation lock (it reads the device).
bool extendedIds(ArvDevice* pDevice);
