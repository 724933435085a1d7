// FuzzSettings: the seed and the length of a randomised run, from the environment, so a failing run can be replayed.
#pragma once

#include <cstdint>

struct FuzzSettings {
    uint64_t nSeed = 0;
    double dSeconds = 0.0;

    // VXCAM_FUZZ_SEED gives the seed (a fresh one otherwise); VXCAM_FUZZ_SECONDS the length,
    // dDefaultSeconds otherwise. The seed fixes each thread's sequence of calls; which frame
    // a call meets still depends on timing.
    static FuzzSettings fromEnvironment(double dDefaultSeconds);
};
