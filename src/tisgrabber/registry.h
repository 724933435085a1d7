// Registry: the live grabbers of this process, so that a handle is checked before it is used.
#pragma once

#include "grabber.h"

#include <memory>
#include <vector>

namespace Registry {

// Handles are numbers that are never given out twice, so a stale handle finds nothing
// instead of a newer grabber.
HGRABBER create();
// Null for a handle this library did not give out, or gave out before IC_CloseLibrary.
std::shared_ptr<Grabber> find(HGRABBER hGrabber);
std::vector<std::shared_ptr<Grabber>> takeAll();

}
