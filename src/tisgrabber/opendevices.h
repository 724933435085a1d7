// OpenDevices: the devices open in some grabber of this process, by unique name, with their counters.
#pragma once

#include "streamcounters.h"
#include "tisgrabber.h"

#include <memory>
#include <string>

namespace OpenDevices {

// False when another grabber of this process holds the name already.
bool claim(const std::string& strName, HGRABBER hHolder, std::shared_ptr<const StreamCounters> pCounters);
// The grabber has closed the device from inside one of its callbacks, or after its loss; the
// name stays claimed until its release, on a thread of the library, has ended.
void markReleasing(const std::string& strName);
void release(const std::string& strName);
// Returns at once unless the name is being released; then once it is free. Never from inside
// a callback, which the release may be waiting for.
void waitWhileReleasing(const std::string& strName);
// Null when no grabber holds the name, also while it is being released.
std::shared_ptr<const StreamCounters> counters(const std::string& strName);
HGRABBER holder(const std::string& strName);

}
