// SPDX-License-Identifier: LGPL-2.1-or-later
// Looking up a GenICam feature that the camera really implements.
#pragma once

#include <arv.h>

// Null when the camera's description lacks the feature or marks it not implemented.
// Threads: any, under the grabber's operation lock or with the device the caller's alone (its node map).
ArvGcNode* implementedFeature(ArvDevice* pDevice, const char* szFeature);

// Whether an enumeration feature offers this entry right now.
// Threads: as implementedFeature.
bool offersEntry(ArvDevice* pDevice, const char* szFeature, const char* szEntry);
bool offersEntry(ArvGcEnumeration* pEnumeration, const char* szEntry);
