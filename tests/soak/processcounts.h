// ProcessCounts: the open file descriptors and the threads of this process, as /proc lists them.
#pragma once

struct ProcessCounts {
    int nDescriptors = 0;
    int nThreads = 0;
};

ProcessCounts CountProcess();

// Waits, with a generous bound, for both counts to come down to at most the baseline:
// threads that were joined or told to end may leave /proc a moment later. Answers the
// counts last seen.
ProcessCounts WaitForCountsAtMost(const ProcessCounts& baseline);
