// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraSet: the fake cameras of one case, and the request that asks a peer for their frames.
#pragma once

#include "fakecameraprocess.h"
#include "imagecase.h"
#include "peerrequest.h"
#include "vethlink.h"

#include <memory>
#include <string>
#include <vector>

// The cameras of one case: processes behind the link, set to the case's image and rate.
class CameraSet {
public:
    // Behind the veth link, or on loopback without one; stream says who sends the frames, pace
    // whether the cameras run under SCHED_FIFO.
    CameraSet(VethLink* pLink, int nCount, FakeCameraProcess::Stream stream,
              FakeCameraProcess::Pace pace = FakeCameraProcess::Pace::Realtime);

    const std::string& why() const { return m_strWhy; }
    const std::vector<std::string>& names() const { return m_names; }
    // The cameras' processes.
    const std::vector<pid_t>& senders() const { return m_senders; }

    // Answers the rate set (the top of the range for 0), 0 on failure; the packet size the
    // library will choose goes to nPacketSize.
    double configure(const ImageCase& image, int& nPacketSize);

    // After configure: each camera's frame period 1 us, so our sender sends its frames back to
    // back, as fast as its CPU lets it. False when a camera refused.
    bool sendAsFastAsTheyCan();

private:
    std::vector<std::unique_ptr<FakeCameraProcess>> m_cameras;
    std::vector<std::string> m_names;
    std::vector<pid_t> m_senders;
    std::string m_strWhy;
    int m_nPacketSize = 0;
};

// A case's request, its cameras set to the image at its rate; dRate 0 when they refused.
PeerRequest requestFor(const ImageCase& image, CameraSet& cameras);
