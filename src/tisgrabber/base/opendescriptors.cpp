// SPDX-License-Identifier: LGPL-2.1-or-later
// findOpenDescriptor: a look through the descriptors the process has open, for a socket of Aravis's found by what it is.
#include "opendescriptors.h"

#include <dirent.h>

#include <cstdlib>

int findOpenDescriptor(const std::function<bool(int)>& found)
{
    DIR* pDir = opendir("/proc/self/fd");
    if (pDir == nullptr)
        return -1;
    int nFound = -1;
    while (const dirent* pEntry = readdir(pDir)) {
        char* pEnd = nullptr;
        const long fd = std::strtol(pEntry->d_name, &pEnd, 10);
        if (*pEnd != '\0' || pEnd == pEntry->d_name || fd == dirfd(pDir))
            continue;
        if (found(static_cast<int>(fd))) {
            nFound = static_cast<int>(fd);
            break;
        }
    }
    closedir(pDir);
    return nFound;
}
