// SPDX-License-Identifier: LGPL-2.1-or-later
// controlValue: the value a received datagram's control message of one kind carries.
#pragma once

#include <sys/socket.h>

#include <cstring>
#include <optional>

// The value of the first control message of this level and type long enough to hold a T;
// nullopt when the datagram came with none. Inline: it runs for every datagram.
// Threads: any.
template <typename T>
std::optional<T> controlValue(const msghdr& message, int nLevel, int nType)
{
    for (const cmsghdr* pHeader = CMSG_FIRSTHDR(&message); pHeader != nullptr;
         pHeader = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(pHeader))) {
        if (pHeader->cmsg_level != nLevel || pHeader->cmsg_type != nType || pHeader->cmsg_len < CMSG_LEN(sizeof(T)))
            continue;
        T value {};
        std::memcpy(&value, CMSG_DATA(pHeader), sizeof value);
        return value;
    }
    return std::nullopt;
}
