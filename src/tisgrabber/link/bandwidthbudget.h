// SPDX-License-Identifier: LGPL-2.1-or-later
// BandwidthBudget: the process's table of network interfaces and the cameras streaming through each, whose packet delays share the link.
#pragma once

#include "linkcapacity.h"
#include "lossreport.h"
#include "releaser.h"
#include "streamcounters.h"
#include "streamsettings.h"

#include <arv.h>

#include <cstdint>
#include <memory>
#include <string>

// At each start of a camera on a link of known capacity the cameras streaming through it are
// shared out anew (LinkShare) and the packet delays that changed are written (the stream
// channel's packet delay register): the starting camera's own on the calling thread, before
// its acquisition starts; every other camera's on a thread of the library of its own, which
// the start waits for up to 100 ms (a camera that does not answer stretches a write to the
// control protocol's timeouts, and holds up no other grabber). A stop or close shares the link out anew among the cameras
// that stay; the close leaves the camera's packet delay as the first start found it.
// Devices are known by their unique name, which one grabber of the process holds at a time.
namespace BandwidthBudget {

// Threads: host or inside a callback, under the grabber's operation lock (start), before
// acquisition starts. Does nothing on loopback or a link whose capacity is unknown.
void join(const std::string& strName, ArvCamera* pCamera, const StreamSettings& settings,
          std::shared_ptr<StreamCounters> pCounters, std::shared_ptr<const LossReport> pLoss);
// The camera stopped streaming; nothing is written to it.
// Threads: as join (stop, or a start that failed).
void leave(const std::string& strName);
// The device closes: it leaves, and its packet delay goes back as found by a job after pAfter,
// whose end is returned for the release of the device to follow (pAfter where nothing is to
// be written).
// Threads: as join (close).
std::shared_ptr<Releaser::Ending> forget(const std::string& strName, std::shared_ptr<Releaser::Ending> pAfter);

// What the table knows of the device's link; false when the device never joined.
struct LinkView {
    std::string strInterface;
    LinkCapacity::Capacity capacity;
    uint32_t nCameras = 0;
    uint64_t nLinkNeedBitsPerSecond = 0;
    uint64_t nNeedBitsPerSecond = 0;
    uint64_t nShareBitsPerSecond = 0;
    bool bFits = true;
};
// Threads: any.
bool view(const std::string& strName, LinkView& link);

}
