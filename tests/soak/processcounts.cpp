// SPDX-License-Identifier: LGPL-2.1-or-later
// ProcessCounts: the open file descriptors and the threads of this process, as /proc lists them.
#include "processcounts.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Entries of a /proc folder, without "." and "..". The folder's own descriptor, open while
// /proc/self/fd is read, is left out.
int countEntries(const char* szFolder, bool bLeaveOutOwn)
{
    DIR* pDir = opendir(szFolder);
    if (pDir == nullptr)
        return -1;
    int nCount = 0;
    while (const dirent* pEntry = readdir(pDir)) {
        if (pEntry->d_name[0] != '.')
            ++nCount;
    }
    closedir(pDir);
    return bLeaveOutOwn ? nCount - 1 : nCount;
}

}

ProcessCounts CountProcess()
{
    return {countEntries("/proc/self/fd", true), countEntries("/proc/self/task", false)};
}

ProcessCounts WaitForCountsAtMost(const ProcessCounts& baseline)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    ProcessCounts counts = CountProcess();
    while ((counts.nDescriptors > baseline.nDescriptors || counts.nThreads > baseline.nThreads)
           && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        counts = CountProcess();
    }
    return counts;
}

std::string DescribeDescriptors()
{
    std::string strText;
    DIR* pDir = opendir("/proc/self/fd");
    if (pDir == nullptr)
        return strText;
    while (const dirent* pEntry = readdir(pDir)) {
        if (pEntry->d_name[0] == '.')
            continue;
        char szTarget[256] = {};
        const std::string strLink = std::string("/proc/self/fd/") + pEntry->d_name;
        if (readlink(strLink.c_str(), szTarget, sizeof szTarget - 1) < 0)
            continue;
        strText += std::string("  ") + pEntry->d_name + " -> " + szTarget + "\n";
    }
    closedir(pDir);
    return strText;
}
