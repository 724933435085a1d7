// OpenDevices: the devices open in some grabber of this process, by unique name, with their counters.
#pragma once

#include "streamcounters.h"

#include <memory>
#include <string>

namespace OpenDevices {

// False when another grabber of this process holds the name already.
bool claim(const std::string& strName, std::shared_ptr<const StreamCounters> pCounters);
void release(const std::string& strName);
// Null when no grabber holds the name.
std::shared_ptr<const StreamCounters> counters(const std::string& strName);

}
