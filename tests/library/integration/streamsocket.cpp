// SPDX-License-Identifier: LGPL-2.1-or-later
// The stream's UDP socket as a test finds it among the process's sockets, and a stray datagram sent to it.
#include "streamsocket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

// The inodes of this process's sockets.
std::set<std::string> ownSocketInodes()
{
    std::set<std::string> inodes;
    DIR* pDir = opendir("/proc/self/fd");
    if (pDir == nullptr)
        return inodes;
    while (dirent* pEntry = readdir(pDir)) {
        char szTarget[64] = {};
        const std::string strPath = std::string("/proc/self/fd/") + pEntry->d_name;
        const ssize_t nLength = readlink(strPath.c_str(), szTarget, sizeof szTarget - 1);
        const std::string strTarget(szTarget, nLength > 0 ? size_t(nLength) : 0);
        if (strTarget.rfind("socket:[", 0) == 0)
            inodes.insert(strTarget.substr(8, strTarget.size() - 9));
    }
    closedir(pDir);
    return inodes;
}

}

std::map<std::string, Endpoint> ownUdpSockets()
{
    const std::set<std::string> own = ownSocketInodes();
    std::map<std::string, Endpoint> sockets;
    std::ifstream table("/proc/net/udp");
    std::string strLine;
    std::getline(table, strLine);
    while (std::getline(table, strLine)) {
        std::istringstream fields(strLine);
        std::string strSlot, strLocal, strRemote, strState, strQueues, strTimer, strRetransmits, strUid, strTimeout, strInode;
        fields >> strSlot >> strLocal >> strRemote >> strState >> strQueues >> strTimer >> strRetransmits >> strUid >> strTimeout >> strInode;
        const size_t nColon = strLocal.find(':');
        if (nColon == std::string::npos || own.count(strInode) == 0)
            continue;
        Endpoint endpoint;
        // The kernel prints the address as the 32-bit word it stores, in network order.
        endpoint.address.s_addr = uint32_t(std::stoul(strLocal.substr(0, nColon), nullptr, 16));
        endpoint.nPort = uint16_t(std::stoul(strLocal.substr(nColon + 1), nullptr, 16));
        sockets[strInode] = endpoint;
    }
    return sockets;
}

Endpoint newUdpEndpoint(const std::map<std::string, Endpoint>& before)
{
    std::map<uint16_t, int> counts;
    Endpoint found;
    for (const auto& [strInode, endpoint] : ownUdpSockets()) {
        if (before.count(strInode) != 0)
            continue;
        if (++counts[endpoint.nPort] > counts[found.nPort] || found.nPort == 0)
            found = endpoint;
    }
    return found;
}

bool sendStray(const char* szFromAddress, const Endpoint& stream)
{
    const int nSocket = socket(AF_INET, SOCK_DGRAM, 0);
    if (nSocket < 0)
        return false;
    sockaddr_in from {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, szFromAddress, &from.sin_addr);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(stream.nPort);
    to.sin_addr = stream.address.s_addr != 0 ? stream.address : in_addr {htonl(INADDR_LOOPBACK)};
    const uint8_t aStray[8] = {0, 0, 0, 1, 1, 0, 0, 0}; // status, block id 1, leader, packet id 0
    const bool bSent = bind(nSocket, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0
                    && sendto(nSocket, aStray, sizeof aStray, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(sizeof aStray);
    close(nSocket);
    return bSent;
}
