// SPDX-License-Identifier: LGPL-2.1-or-later
// FuzzSettings: the seed and the length of a randomised run, from the environment, so a failing run can be replayed.
#pragma once

#include <cstdint>

struct FuzzSettings {
    uint64_t nSeed = 0;
    double dSeconds = 0.0;

    // The seed variable (VXCAM_FUZZ_SEED for the host fuzz) gives the seed, a fresh one
    // otherwise; the seconds variable (VXCAM_FUZZ_SECONDS) the length, dDefaultSeconds otherwise.
    // The seed fixes each thread's sequence of calls; which frame a call meets still depends on
    // timing.
    static FuzzSettings fromEnvironment(double dDefaultSeconds, const char* szSeedVariable = "VXCAM_FUZZ_SEED",
                                        const char* szSecondsVariable = "VXCAM_FUZZ_SECONDS");
};
