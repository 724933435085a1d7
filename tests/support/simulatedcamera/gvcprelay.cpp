// SPDX-License-Identifier: LGPL-2.1-or-later
// GvcpRelay: a camera reached through an address of its own, which passes its control and stream traffic on and can lose the acknowledgements of chosen writes.
#include "gvcprelay.h"

#include "loopbackaddress.h"
#include "udpsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kControlPort = 3956;
constexpr size_t kHeaderBytes = 8;
constexpr uint16_t kDiscoveryAck = 0x0003;
constexpr uint16_t kWriteRegCommand = 0x0082;
constexpr uint16_t kWriteRegAck = 0x0083;
constexpr uint16_t kWriteMemCommand = 0x0086;
constexpr uint16_t kWriteMemAck = 0x0087;
// The discovery answer's bootstrap registers: the device's current IPv4 address.
constexpr size_t kCurrentIp = 0x0024;
// The first stream channel's host port (its low 16 bits) and destination address.
constexpr uint32_t kStreamPortRegister = 0x0D00;
constexpr uint32_t kStreamAddressRegister = 0x0D18;
constexpr size_t kMaxDatagram = 65536;

uint16_t get16(const uint8_t* pAt)
{
    return static_cast<uint16_t>((pAt[0] << 8) | pAt[1]);
}

uint32_t get32(const uint8_t* pAt)
{
    return (uint32_t {get16(pAt)} << 16) | get16(pAt + 2);
}

void put32(uint8_t* pAt, uint32_t nValue)
{
    pAt[0] = static_cast<uint8_t>(nValue >> 24);
    pAt[1] = static_cast<uint8_t>(nValue >> 16);
    pAt[2] = static_cast<uint8_t>(nValue >> 8);
    pAt[3] = static_cast<uint8_t>(nValue);
}

sockaddr_in socketAddress(uint32_t nAddress, uint16_t nPort)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(nPort);
    address.sin_addr.s_addr = nAddress;
    return address;
}

uint32_t addressOf(const std::string& strAddress)
{
    in_addr address {};
    inet_pton(AF_INET, strAddress.c_str(), &address);
    return address.s_addr;
}

uint16_t localPort(int nSocket)
{
    sockaddr_in address {};
    socklen_t nSize = sizeof(address);
    return getsockname(nSocket, reinterpret_cast<sockaddr*>(&address), &nSize) == 0 ? ntohs(address.sin_port) : 0;
}

void closeSocket(int nSocket)
{
    if (nSocket >= 0)
        close(nSocket);
}

}

GvcpRelay::GvcpRelay(std::string strAddress, std::string strCameraAddress)
    : m_strAddress(std::move(strAddress))
    , m_strCameraAddress(std::move(strCameraAddress))
    , m_buffer(kMaxDatagram)
{
    if (!ensureLoopbackAddress(m_strAddress, m_strWhy))
        return;
    m_nControl = boundUdpSocket(m_strAddress, kControlPort, false, m_strWhy);
    if (m_nControl < 0)
        return;
    m_nStreamIn = boundUdpSocket(m_strAddress, 0, false, m_strWhy);
    m_nStreamOut = m_nStreamIn >= 0 ? boundUdpSocket(m_strAddress, 0, false, m_strWhy) : -1;
    if (m_nStreamOut < 0)
        return;
    m_nStreamInPort = localPort(m_nStreamIn);
    m_nStop = eventfd(0, EFD_CLOEXEC);
    if (m_nStop < 0) {
        m_strWhy = std::string("eventfd: ") + std::strerror(errno);
        return;
    }
    m_thread = std::thread(&GvcpRelay::relay, this);
}

GvcpRelay::~GvcpRelay()
{
    if (m_thread.joinable()) {
        const uint64_t nOne = 1;
        [[maybe_unused]] const ssize_t nWritten = write(m_nStop, &nOne, sizeof nOne);
        m_thread.join();
    }
    for (auto& [key, client] : m_clients)
        closeSocket(client.nUpstream);
    closeSocket(m_nControl);
    closeSocket(m_nStreamIn);
    closeSocket(m_nStreamOut);
    closeSocket(m_nStop);
}

void GvcpRelay::dropAcknowledgements(uint32_t nAddress, uint32_t nValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bDropping = true;
    m_nDropRegister = nAddress;
    m_nDropValue = nValue;
}

void GvcpRelay::passAcknowledgements()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bDropping = false;
}

// The relay's thread: the host's sockets, the camera's answers to each, and the stream.
void GvcpRelay::relay()
{
    for (;;) {
        std::vector<pollfd> fds = {{m_nStop, POLLIN, 0}, {m_nControl, POLLIN, 0}, {m_nStreamIn, POLLIN, 0}};
        std::vector<Client*> upstream;
        for (auto& [key, client] : m_clients) {
            fds.push_back({client.nUpstream, POLLIN, 0});
            upstream.push_back(&client);
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN)
            return;
        if (fds[1].revents & POLLIN)
            fromHost();
        if (fds[2].revents & POLLIN)
            passStream();
        for (size_t i = 0; i < upstream.size(); ++i) {
            if (fds[i + 3].revents & POLLIN)
                fromCamera(*upstream[i]);
        }
    }
}

GvcpRelay::Client* GvcpRelay::clientFor(uint32_t nAddress, uint16_t nPort)
{
    const auto key = std::make_pair(nAddress, nPort);
    const auto found = m_clients.find(key);
    if (found != m_clients.end())
        return &found->second;
    std::string strWhy;
    Client client;
    client.nUpstream = boundUdpSocket(m_strAddress, 0, false, strWhy);
    if (client.nUpstream < 0)
        return nullptr;
    client.nAddress = nAddress;
    client.nPort = nPort;
    return &m_clients.emplace(key, std::move(client)).first->second;
}

void GvcpRelay::fromHost()
{
    std::vector<uint8_t>& packet = m_buffer;
    sockaddr_in from {};
    socklen_t nFromSize = sizeof(from);
    const ssize_t nSize = recvfrom(m_nControl, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&from), &nFromSize);
    if (nSize < static_cast<ssize_t>(kHeaderBytes))
        return;
    Client* pClient = clientFor(from.sin_addr.s_addr, ntohs(from.sin_port));
    if (pClient == nullptr)
        return;
    inspectCommand(*pClient, packet.data(), static_cast<size_t>(nSize));
    const sockaddr_in camera = socketAddress(addressOf(m_strCameraAddress), kControlPort);
    sendto(pClient->nUpstream, packet.data(), static_cast<size_t>(nSize), 0, reinterpret_cast<const sockaddr*>(&camera), sizeof(camera));
}

// A command header: key, flags, command, length, request id; WRITEREG's data is pairs of
// register and value, WRITEMEM's an address and the bytes written there.
void GvcpRelay::inspectCommand(Client& client, uint8_t* pPacket, size_t nSize)
{
    const uint16_t nCommand = get16(pPacket + 2);
    const uint16_t nRequest = get16(pPacket + 6);
    bool bMatches = false;
    if (nCommand == kWriteRegCommand) {
        for (size_t nAt = kHeaderBytes; nAt + 8 <= nSize; nAt += 8) {
            uint32_t nValue = get32(pPacket + nAt + 4);
            bMatches = inspectWrite(get32(pPacket + nAt), nValue) || bMatches;
            put32(pPacket + nAt + 4, nValue);
        }
    } else if (nCommand == kWriteMemCommand && nSize == kHeaderBytes + 8) {
        uint32_t nValue = get32(pPacket + kHeaderBytes + 4);
        bMatches = inspectWrite(get32(pPacket + kHeaderBytes), nValue);
        put32(pPacket + kHeaderBytes + 4, nValue);
    }
    if (bMatches) {
        ++m_nMatching;
        client.dropIds.insert(nRequest);
    }
}

bool GvcpRelay::inspectWrite(uint32_t nRegister, uint32_t& nValue)
{
    if (nRegister == kStreamAddressRegister) {
        m_nHostStreamAddress = htonl(nValue);
        nValue = ntohl(addressOf(m_strAddress));
    } else if (nRegister == kStreamPortRegister && (nValue & 0xFFFF) != 0) {
        m_nHostStreamPort = static_cast<uint16_t>(nValue & 0xFFFF);
        nValue = (nValue & 0xFFFF0000) | m_nStreamInPort;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bDropping && nRegister == m_nDropRegister && nValue == m_nDropValue;
}

// An answer header: status, answer, length, the request id it acknowledges.
void GvcpRelay::fromCamera(Client& client)
{
    std::vector<uint8_t>& packet = m_buffer;
    const ssize_t nSize = recv(client.nUpstream, packet.data(), packet.size(), 0);
    if (nSize < static_cast<ssize_t>(kHeaderBytes))
        return;
    const uint16_t nAnswer = get16(packet.data() + 2);
    const uint16_t nAck = get16(packet.data() + 6);
    if (nAnswer == kWriteRegAck || nAnswer == kWriteMemAck) {
        bool bDropping = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bDropping = m_bDropping;
        }
        if (!bDropping)
            client.dropIds.clear();
        else if (client.dropIds.count(nAck) != 0) {
            ++m_nDropped;
            return;
        }
    }
    if (nAnswer == kDiscoveryAck && static_cast<size_t>(nSize) >= kHeaderBytes + kCurrentIp + 4)
        put32(packet.data() + kHeaderBytes + kCurrentIp, ntohl(addressOf(m_strAddress)));
    const sockaddr_in host = socketAddress(client.nAddress, client.nPort);
    sendto(m_nControl, packet.data(), static_cast<size_t>(nSize), 0, reinterpret_cast<const sockaddr*>(&host), sizeof(host));
}

void GvcpRelay::passStream()
{
    std::vector<uint8_t>& packet = m_buffer;
    const ssize_t nSize = recv(m_nStreamIn, packet.data(), packet.size(), 0);
    if (nSize <= 0 || m_nHostStreamAddress == 0 || m_nHostStreamPort == 0)
        return;
    const sockaddr_in host = socketAddress(m_nHostStreamAddress, m_nHostStreamPort);
    sendto(m_nStreamOut, packet.data(), static_cast<size_t>(nSize), 0, reinterpret_cast<const sockaddr*>(&host), sizeof(host));
}
