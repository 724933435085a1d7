// Registry: the live grabbers of this process, so that a handle is checked before it is used.
#include "registry.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace {

// Guards both fields; held for the map edit or lookup only.
std::mutex g_mutex;
uintptr_t g_nLastHandle = 0;
std::map<HGRABBER, std::shared_ptr<Grabber>> g_grabbers;

}

namespace Registry {

HGRABBER create()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto hGrabber = reinterpret_cast<HGRABBER>(++g_nLastHandle);
    g_grabbers.emplace(hGrabber, std::make_shared<Grabber>(hGrabber));
    return hGrabber;
}

std::shared_ptr<Grabber> find(HGRABBER hGrabber)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_grabbers.find(hGrabber);
    return it == g_grabbers.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Grabber>> takeAll()
{
    std::vector<std::shared_ptr<Grabber>> grabbers;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& entry : g_grabbers)
        grabbers.push_back(std::move(entry.second));
    g_grabbers.clear();
    return grabbers;
}

}
