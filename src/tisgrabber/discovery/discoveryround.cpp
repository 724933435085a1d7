// SPDX-License-Identifier: LGPL-2.1-or-later
// DiscoveryRound: one discovery command per interface, and the answers read field by field within their length.
#include "discoveryround.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

constexpr uint16_t kControlPort = 3956;
constexpr size_t kAckHeader = 8;
constexpr uint16_t kDiscoveryAck = 0x0003;
// Key, flags (acknowledge, and allow the answer by broadcast), command, length, request id.
constexpr uint8_t kDiscoveryCommand[] = {0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x4e, 0x21};

struct Field {
    size_t nOffset;
    size_t nSize;
};
constexpr Field kMac {0x0008, 8};
constexpr Field kCurrentIp {0x0024, 4};
constexpr Field kVendor {0x0048, 32};
constexpr Field kModel {0x0068, 32};
constexpr Field kSerial {0x00D8, 16};
constexpr size_t kWholeBootstrap = 0x00F8;

int broadcastSocket(in_addr address)
{
    const int nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (nSocket < 0)
        return -1;
    const int nOn = 1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    // Every camera of the interface answers within the round, and none is read before its end.
    const int nBuffer = 1 << 20;
    setsockopt(nSocket, SOL_SOCKET, SO_RCVBUF, &nBuffer, sizeof(nBuffer));
    if (setsockopt(nSocket, SOL_SOCKET, SO_BROADCAST, &nOn, sizeof(nOn)) != 0
        || bind(nSocket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        close(nSocket);
        return -1;
    }
    sockaddr_in all {};
    all.sin_family = AF_INET;
    all.sin_port = htons(kControlPort);
    all.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    sendto(nSocket, kDiscoveryCommand, sizeof kDiscoveryCommand, 0, reinterpret_cast<const sockaddr*>(&all), sizeof(all));
    return nSocket;
}

// A successful discovery ack that answers our command's request id.
bool isOurAck(const uint8_t* pPacket, size_t nSize)
{
    return nSize >= kAckHeader && pPacket[0] == 0 && pPacket[1] == 0 && pPacket[2] == (kDiscoveryAck >> 8) && pPacket[3] == (kDiscoveryAck & 0xff)
        && pPacket[6] == kDiscoveryCommand[6] && pPacket[7] == kDiscoveryCommand[7];
}

bool holds(size_t nBootstrap, Field field)
{
    return nBootstrap >= field.nOffset + field.nSize;
}

// A string field as the device wrote it: up to its first zero byte, never past the field.
std::string text(const uint8_t* pBootstrap, size_t nBootstrap, Field field)
{
    if (!holds(nBootstrap, field))
        return {};
    const auto* szField = reinterpret_cast<const char*>(pBootstrap + field.nOffset);
    return std::string(szField, strnlen(szField, field.nSize));
}

std::string macText(const uint8_t* pBootstrap, size_t nBootstrap)
{
    if (!holds(nBootstrap, kMac))
        return {};
    const uint8_t* p = pBootstrap + kMac.nOffset + 2;
    char szMac[18];
    std::snprintf(szMac, sizeof szMac, "%02x:%02x:%02x:%02x:%02x:%02x", p[0], p[1], p[2], p[3], p[4], p[5]);
    return szMac;
}

// The current IP the device tells, where it tells one: a fake camera answers from the address
// the kernel picks, not its own. A device without an address yet answers from 0.0.0.0.
std::string addressText(in_addr from, const uint8_t* pBootstrap, size_t nBootstrap)
{
    in_addr address = from;
    if (holds(nBootstrap, kCurrentIp)) {
        in_addr told {};
        std::memcpy(&told, pBootstrap + kCurrentIp.nOffset, sizeof(told));
        if (told.s_addr != 0)
            address = told;
    }
    char szAddress[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, szAddress, sizeof szAddress);
    return szAddress;
}

}

DiscoveryRound::DiscoveryRound()
{
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return;
    for (const ifaddrs* p = pList; p != nullptr; p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET || (p->ifa_flags & IFF_UP) == 0)
            continue;
        const int nSocket = broadcastSocket(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr);
        if (nSocket >= 0)
            m_sockets.push_back(nSocket);
    }
    freeifaddrs(pList);
}

DiscoveryRound::~DiscoveryRound()
{
    for (const int nSocket : m_sockets)
        close(nSocket);
}

std::string DiscoveryRound::Answer::aravisId() const
{
    return strVendor + "-" + strModel + "-" + (strSerial.empty() ? strMac : strSerial);
}

std::vector<DiscoveryRound::Answer> DiscoveryRound::collect()
{
    std::set<std::string> seen;
    return collectNow(seen);
}

std::optional<DiscoveryRound::Answer> DiscoveryRound::awaitDevice(const std::string& strId, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::set<std::string> seen;
    std::vector<pollfd> polled;
    for (const int nSocket : m_sockets)
        polled.push_back({nSocket, POLLIN, 0});
    for (;;) {
        for (const Answer& answer : collectNow(seen)) {
            if (answer.aravisId() == strId)
                return answer;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || polled.empty() || poll(polled.data(), polled.size(), static_cast<int>(left.count())) <= 0)
            return std::nullopt;
    }
}

// Every answer queued now that was not seen before.
std::vector<DiscoveryRound::Answer> DiscoveryRound::collectNow(std::set<std::string>& seen)
{
    std::vector<Answer> answers;
    uint8_t packet[1500];
    for (const int nSocket : m_sockets) {
        for (;;) {
            sockaddr_in from {};
            socklen_t nFromSize = sizeof(from);
            const ssize_t nSize = recvfrom(nSocket, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &nFromSize);
            if (nSize < 0)
                break;
            if (!isOurAck(packet, static_cast<size_t>(nSize)))
                continue;
            // What the answer claims and what arrived, whichever is less.
            const size_t nClaimed = (static_cast<size_t>(packet[4]) << 8) | packet[5];
            const size_t nBootstrap = std::min(nClaimed, static_cast<size_t>(nSize) - kAckHeader);
            const uint8_t* pBootstrap = packet + kAckHeader;
            Answer answer {addressText(from.sin_addr, pBootstrap, nBootstrap), macText(pBootstrap, nBootstrap),
                           text(pBootstrap, nBootstrap, kVendor), text(pBootstrap, nBootstrap, kModel),
                           text(pBootstrap, nBootstrap, kSerial), nBootstrap >= kWholeBootstrap};
            // A device answers once on every interface that the broadcast went out of.
            if (seen.insert(answer.strAddress + " " + answer.strMac).second)
                answers.push_back(std::move(answer));
        }
    }
    return answers;
}
