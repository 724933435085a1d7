// SPDX-License-Identifier: LGPL-2.1-or-later
// The export macro of the module's two entry points; everything else stays hidden.
#pragma once

#if defined(_WIN32)
#  define VXCAM_EXPORT extern "C" __declspec(dllexport)
#else
#  define VXCAM_EXPORT extern "C" __attribute__((visibility("default")))
#endif
