// OpenDevices: the devices open in some grabber of this process, by unique name, with their counters.
#pragma once

#include "streamcounters.h"

#include <memory>
#include <string>

// A name is held from a successful claim until its release, and beyond that while Aravis
// objects of the device are still being released in the background: a new open of the name
// waits for those, so that their goodbye writes never reach a device that was opened again.
namespace OpenDevices {

// False when another grabber of this process holds the name already; waits while an earlier
// holder's background release of the name is still running.
bool claim(const std::string& strName, std::shared_ptr<const StreamCounters> pCounters);
void release(const std::string& strName);
// Null when no grabber holds the name.
std::shared_ptr<const StreamCounters> counters(const std::string& strName);

// By the holder of the name, before it hands some of the device's Aravis objects to a library
// thread; endRelease once those are gone.
void beginRelease(const std::string& strName);
void endRelease(const std::string& strName);

}
