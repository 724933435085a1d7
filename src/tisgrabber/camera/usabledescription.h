// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether a camera's GenICam description has what opening and streaming it need.
#pragma once

#include <arv.h>

#include <string>

// Empty when the description defines and implements Width, Height and PayloadSize as
// integers, PixelFormat as an enumeration and AcquisitionStart and AcquisitionStop as
// commands, and the payload size reads as more than zero; otherwise what is wrong, for the
// open's warning. A camera without these answers every open and start, and never streams.
// Threads: any, under the grabber's operation lock (open).
std::string unusableDescription(ArvCamera* pCamera);
