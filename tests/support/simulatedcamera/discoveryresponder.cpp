// SPDX-License-Identifier: LGPL-2.1-or-later
// DiscoveryResponder: its own discovery answers, and the relay of every other control packet.
#include "discoveryresponder.h"

#include "loopbackaddress.h"
#include "udpsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kControlPort = 3956;
constexpr uint16_t kDiscoveryCommand = 0x0002;
constexpr uint16_t kDiscoveryAck = 0x0003;
constexpr uint16_t kWriteRegister = 0x0082;
constexpr uint32_t kPrivilegeRegister = 0x0A00;
constexpr size_t kCommandHeader = 8;
constexpr size_t kAckHeader = 8;
constexpr size_t kMaxPacket = 1500;

constexpr size_t kMacHigh = 0x0008;
constexpr size_t kCurrentIp = 0x0024;
constexpr size_t kManufacturer = 0x0048;
constexpr size_t kModel = 0x0068;
constexpr size_t kSerial = 0x00D8;

// A WRITEREG whose first address is the control channel privilege register.
bool claimsControl(const uint8_t* pPacket, ssize_t nSize)
{
    return nSize >= static_cast<ssize_t>(kCommandHeader + 8) && pPacket[0] == 0x42 && ((pPacket[2] << 8) | pPacket[3]) == kWriteRegister
        && ((uint32_t {pPacket[8]} << 24) | (uint32_t {pPacket[9]} << 16) | (uint32_t {pPacket[10]} << 8) | pPacket[11]) == kPrivilegeRegister;
}

// The signed comparison matters: a failed receive gives -1, which as an unsigned size would pass
// the length check and let unfilled bytes be read.
bool isDiscovery(const uint8_t* pPacket, ssize_t nSize)
{
    return nSize >= static_cast<ssize_t>(kCommandHeader) && pPacket[2] == (kDiscoveryCommand >> 8)
        && pPacket[3] == (kDiscoveryCommand & 0xff);
}

void putBigEndian16(uint8_t* pAt, uint16_t nValue)
{
    pAt[0] = static_cast<uint8_t>(nValue >> 8);
    pAt[1] = static_cast<uint8_t>(nValue);
}

// A device's string field: as many bytes as fit, zero-filled behind.
void putText(std::vector<uint8_t>& bootstrap, size_t nOffset, size_t nSize, const std::string& strText)
{
    // Text that fills the field has no terminating zero: 40 characters in a 32-byte field leave
    // the first 32.
    std::memcpy(bootstrap.data() + nOffset, strText.data(), std::min(nSize, strText.size()));
}

}

DiscoveryResponder::DiscoveryResponder(std::string strAddress, std::string strCameraAddress, Answer answer)
    : m_strAddress(std::move(strAddress))
    , m_strCameraAddress(std::move(strCameraAddress))
    , m_answer(std::move(answer))
{
    if (!ensureLoopbackAddress(m_strAddress, m_strWhy))
        return;
    m_nControlSocket = boundUdpSocket(m_strAddress, kControlPort, true, m_strWhy);
    if (m_nControlSocket < 0)
        return;
    // Every responder and fake camera binds the broadcast address beside the others.
    m_nBroadcastSocket = boundUdpSocket("255.255.255.255", kControlPort, true, m_strWhy);
    if (m_nBroadcastSocket < 0)
        return;
    m_nCameraSocket = boundUdpSocket(m_strAddress, 0, false, m_strWhy);
    if (m_nCameraSocket < 0)
        return;
    m_thread = std::thread(&DiscoveryResponder::serve, this);
}

// The thread is joined before the sockets are closed, because serve() uses them until it returns.
// After a partly failed constructor only the sockets that were opened are closed.
DiscoveryResponder::~DiscoveryResponder()
{
    m_bStop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_nControlSocket >= 0)
        close(m_nControlSocket);
    if (m_nBroadcastSocket >= 0)
        close(m_nBroadcastSocket);
    if (m_nCameraSocket >= 0)
        close(m_nCameraSocket);
}

std::string DiscoveryResponder::macText() const
{
    char szMac[18];
    std::snprintf(szMac, sizeof szMac, "%02x:%02x:%02x:%02x:%02x:%02x", m_answer.mac[0], m_answer.mac[1], m_answer.mac[2],
                  m_answer.mac[3], m_answer.mac[4], m_answer.mac[5]);
    return szMac;
}

// The responder's thread: until the destructor asks it to stop, looking ten times a second.
void DiscoveryResponder::serve()
{
    const sockaddr_in camera = socketAddress(m_strCameraAddress, kControlPort);
    sockaddr_in client {};
    bool bClient = false;
    while (!m_bStop.load()) {
        pollfd fds[3] = {{m_nControlSocket, POLLIN, 0}, {m_nBroadcastSocket, POLLIN, 0}, {m_nCameraSocket, POLLIN, 0}};
        // The 100 ms timeout bounds how long an idle thread takes to notice m_bStop.
        if (poll(fds, 3, 100) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & POLLIN)
                readControl(fds[i].fd, &camera, &client, bClient);
        }
        if (fds[2].revents & POLLIN) {
            uint8_t packet[kMaxPacket];
            const ssize_t nSize = recv(m_nCameraSocket, packet, sizeof packet, 0);
            // Sent from the control socket, so the client sees the answer come from the address
            // and port it wrote to. Until a client has had a packet forwarded there is nobody to
            // send to, and the packet is dropped.
            if (nSize > 0 && bClient)
                sendto(m_nControlSocket, packet, static_cast<size_t>(nSize), 0, reinterpret_cast<const sockaddr*>(&client), sizeof(client));
        }
    }
}

// Discovery is answered, anything else that came to the responder's own address goes on.
void DiscoveryResponder::readControl(int nSocket, const void* pCamera, void* pClient, bool& bClient)
{
    uint8_t packet[kMaxPacket];
    sockaddr_in from {};
    socklen_t nFromSize = sizeof(from);
    const ssize_t nSize = recvfrom(nSocket, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &nFromSize);
    if (isDiscovery(packet, nSize)) {
        answerDiscovery(packet, &from, nFromSize);
    } else if (nSize > 0 && nSocket == m_nControlSocket) {
        if (claimsControl(packet, nSize))
            ++m_nControlClaims;
        std::memcpy(pClient, &from, sizeof(from));
        bClient = true;
        sendto(m_nCameraSocket, packet, static_cast<size_t>(nSize), 0, static_cast<const sockaddr*>(pCamera), sizeof(sockaddr_in));
    }
}

void DiscoveryResponder::answerDiscovery(const uint8_t* pPacket, const void* pFrom, unsigned nFromSize)
{
    std::vector<uint8_t> bootstrap(kWholeBootstrap, 0);
    bootstrap[0x01] = 1; // version 1.2
    bootstrap[0x03] = 2;
    std::memcpy(bootstrap.data() + kMacHigh + 2, m_answer.mac, 6);
    const sockaddr_in own = socketAddress(m_strAddress, 0);
    if (m_answer.bTellsAddress)
        std::memcpy(bootstrap.data() + kCurrentIp, &own.sin_addr, 4);
    putText(bootstrap, kManufacturer, 32, m_answer.strVendor);
    putText(bootstrap, kModel, 32, m_answer.strModel);
    putText(bootstrap, kSerial, 16, m_answer.strSerial);

    std::this_thread::sleep_for(m_answer.delay);
    const size_t nPayload = std::min(m_answer.nBootstrapBytes, kWholeBootstrap);
    std::vector<uint8_t> ack(kAckHeader + nPayload, 0);
    putBigEndian16(&ack[2], kDiscoveryAck);
    putBigEndian16(&ack[4], static_cast<uint16_t>(nPayload));
    ack[6] = pPacket[6]; // the ack id is the command's request id
    ack[7] = pPacket[7];
    std::memcpy(ack.data() + kAckHeader, bootstrap.data(), nPayload);
    sendto(m_nControlSocket, ack.data(), ack.size(), 0, static_cast<const sockaddr*>(pFrom), nFromSize);
}
