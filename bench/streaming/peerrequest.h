// SPDX-License-Identifier: LGPL-2.1-or-later
// PeerRequest: what one peer's process is asked to receive, passed on its command line.
#pragma once

#include <algorithm>
#include <string>
#include <sys/types.h>
#include <vector>

struct PeerRequest {
    std::string strPeer;               // one of kPeers
    std::vector<std::string> cameras;  // device ids
    int nWidth = 640;
    int nHeight = 480;
    bool bRgb = false;
    double dRate = 500.0;
    int nPacketSize = 0;               // what the library chooses, for the peers that do not ask it
    double dWarmUpSeconds = 1.0;
    double dSeconds = 3.0;
    // When not 0: no window, but this many starts and stops, each stop timed.
    int nStopCycles = 0;
    // When not 0: no window, but the first camera in software trigger mode, this many triggers
    // at this pace, each timed to its frame.
    int nTriggers = 0;
    double dTriggerPeriodSeconds = 0.02;
    std::vector<pid_t> senders;        // the cameras' processes, whose CPU time the window reads
    std::vector<int> cpus;             // the CPUs the peer's process runs on; empty: any
};

// The longest a peer may take before the bench gives it up: its warm-up, window, stops and
// triggers twice over, and two minutes for opening and closing (callgrind's start among them).
inline double peerTimeLimitSeconds(const PeerRequest& request)
{
    return 2.0 * (request.dWarmUpSeconds + request.dSeconds + request.nStopCycles * 0.5
                  + request.nTriggers * (request.dTriggerPeriodSeconds + 1.0))
        + 120.0;
}

inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
