// SPDX-License-Identifier: LGPL-2.1-or-later
// FuzzSettings: the seed and the length of a randomised run, from the environment, so a failing run can be replayed.
#include "fuzzsettings.h"

#include <cstdlib>
#include <random>

FuzzSettings FuzzSettings::fromEnvironment(double dDefaultSeconds, const char* szSeedVariable, const char* szSecondsVariable)
{
    FuzzSettings settings;
    const char* szSeed = std::getenv(szSeedVariable);
    if (szSeed != nullptr && *szSeed != '\0') {
        settings.nSeed = std::strtoull(szSeed, nullptr, 0);
    } else {
        std::random_device device;
        settings.nSeed = (uint64_t(device()) << 32) | device();
    }
    const char* szSeconds = std::getenv(szSecondsVariable);
    settings.dSeconds = szSeconds != nullptr && std::atof(szSeconds) > 0.0 ? std::atof(szSeconds) : dDefaultSeconds;
    return settings;
}
