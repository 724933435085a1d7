// SPDX-License-Identifier: LGPL-2.1-or-later
// DroppedCapabilities: capabilities taken out of the calling thread's effective set for a scope.
#include "droppedcapabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Removes the given capabilities from the calling thread's effective set in the constructor and
// puts the saved set back in the destructor. The permitted set is left alone, which is what allows
// the return. Header pid 0 means the calling thread, so the object must be destroyed on the thread
// that created it.
bool readCapabilities(__user_cap_data_struct* pData)
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, pData) == 0;
}

bool writeCapabilities(__user_cap_data_struct* pData)
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, pData) == 0;
}

}

DroppedCapabilities::DroppedCapabilities(std::initializer_list<int> capabilities)
{
    __user_cap_data_struct aData[2] {};
    if (!readCapabilities(aData)) {
        m_strWhy = std::string("capget: ") + std::strerror(errno);
        return;
    }
    m_aEffective[0] = aData[0].effective;
    m_aEffective[1] = aData[1].effective;
    // Capabilities are spread over two 32-bit words: number 38 is bit 6 of aData[1].
    for (const int nCapability : capabilities)
        aData[CAP_TO_INDEX(nCapability)].effective &= ~CAP_TO_MASK(nCapability);
    m_bDropped = writeCapabilities(aData);
    if (!m_bDropped)
        m_strWhy = std::string("capset: ") + std::strerror(errno);
}

DroppedCapabilities::~DroppedCapabilities()
{
    // Read afresh so that only the effective words are overwritten.
    __user_cap_data_struct aData[2] {};
    if (!m_bDropped || !readCapabilities(aData))
        return;
    aData[0].effective = m_aEffective[0];
    aData[1].effective = m_aEffective[1];
    writeCapabilities(aData);
}
