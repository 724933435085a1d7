// SPDX-License-Identifier: LGPL-2.1-or-later
// DroppedCapabilities: capabilities taken out of the calling thread's effective set for a scope.
#pragma once

#include <initializer_list>
#include <string>

// Root keeps CAP_NET_RAW and CAP_NET_ADMIN, which open the packet socket and pass
// net.core.rmem_max; a test drops them to be the unprivileged process a host often is.
// Capabilities belong to a thread: the ones it creates while they are dropped (Aravis's
// stream thread among them) start without them too. The permitted set keeps them, so the
// scope's end raises them again.
class DroppedCapabilities {
public:
    explicit DroppedCapabilities(std::initializer_list<int> capabilities);
    ~DroppedCapabilities();
    DroppedCapabilities(const DroppedCapabilities&) = delete;
    DroppedCapabilities& operator=(const DroppedCapabilities&) = delete;

    bool isDropped() const { return m_bDropped; }
    const std::string& why() const { return m_strWhy; }

private:
    bool m_bDropped = false;
    std::string m_strWhy;
    unsigned m_aEffective[2] = {0, 0};
};
