// SPDX-License-Identifier: LGPL-2.1-or-later
// ProcessCounts: the open file descriptors and the threads of this process, as /proc lists them.
#pragma once

#include <string>

struct ProcessCounts {
    int nDescriptors = 0;
    int nThreads = 0;
};

ProcessCounts CountProcess();

// Waits, with a generous bound, for both counts to come down to at most the baseline:
// threads that were joined or told to end may leave /proc a moment later. Answers the
// counts last seen.
ProcessCounts WaitForCountsAtMost(const ProcessCounts& baseline);

// What each open descriptor is (socket:[...], a path, anon_inode:...), one per line, so a
// leak shows its kind.
std::string DescribeDescriptors();
