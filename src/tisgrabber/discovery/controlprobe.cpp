// SPDX-License-Identifier: LGPL-2.1-or-later
// ControlProbe: asks a GigE Vision device, before Aravis opens it, whether another application controls it.
#include "controlprobe.h"

#include "bigendian.h"
#include "discoveryround.h"

#include "library.h"
#include "logging.h"

#include <arv.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint16_t kControlPort = 3956;
constexpr uint8_t kKey = 0x42;
constexpr uint8_t kAckRequired = 0x01;
constexpr uint16_t kReadRegister = 0x0080;
constexpr uint16_t kReadRegisterAck = 0x0081;
constexpr uint16_t kStatusSuccess = 0x0000;
constexpr uint16_t kStatusAccessDenied = 0x8006;
constexpr uint32_t kPrivilegeRegister = 0x0A00;
// Exclusive access and control access; the switch-over bit alone names no holder.
constexpr uint32_t kHeldBits = 0x3;
constexpr int kAttempts = 2;
constexpr std::chrono::milliseconds kAttemptTimeout {200};
constexpr size_t kAckHeader = 8;
// GigE Vision devices answer discovery within tens of milliseconds; with the probe's two
// attempts the refusal of a device another application controls stays well within a second.
constexpr std::chrono::milliseconds kDiscoveryWait {300};

std::array<uint8_t, 12> readRequest(uint16_t nRequestId)
{
    std::array<uint8_t, 12> packet {};
    packet[0] = kKey;
    packet[1] = kAckRequired;
    writeBigEndian16(&packet[2], kReadRegister);
    writeBigEndian16(&packet[4], 4);
    writeBigEndian16(&packet[6], nRequestId);
    writeBigEndian32(&packet[8], kPrivilegeRegister);
    return packet;
}

// The answer an acknowledgement of this request gives, Unknown for any other datagram.
ControlProbe::Answer judge(const uint8_t* pAck, size_t nSize, uint16_t nRequestId)
{
    if (nSize < kAckHeader || readBigEndian16(pAck + 2) != kReadRegisterAck || readBigEndian16(pAck + 6) != nRequestId)
        return ControlProbe::Answer::Unknown;
    const uint16_t nStatus = readBigEndian16(pAck);
    if (nStatus == kStatusAccessDenied)
        return ControlProbe::Answer::ControlledElsewhere;
    if (nStatus != kStatusSuccess || readBigEndian16(pAck + 4) < 4 || nSize < kAckHeader + 4)
        return ControlProbe::Answer::Unknown;
    return (readBigEndian32(pAck + kAckHeader) & kHeldBits) != 0 ? ControlProbe::Answer::ControlledElsewhere
                                                                 : ControlProbe::Answer::Free;
}

// A host that opens by name without listing first (the module does) leaves Aravis's list
// empty: the library's own discovery finds the device, its answer waited for no longer than a
// device on the loopback or a link takes to answer.
std::string discoveredAddress(const std::string& strId)
{
    DiscoveryRound round;
    const std::optional<DiscoveryRound::Answer> answer = round.awaitDevice(strId, kDiscoveryWait);
    if (!answer) {
        qCDebug(lcGrabber, "probing %s: no device answered discovery with that id, left to Aravis", strId.c_str());
        return {};
    }
    return answer->strAddress;
}

// Waits up to the attempt's timeout for the acknowledgement, passing over strays.
ControlProbe::Answer awaitAck(int fd, uint16_t nRequestId)
{
    const auto deadline = std::chrono::steady_clock::now() + kAttemptTimeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd poller {fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0)
            return ControlProbe::Answer::Unknown;
        std::array<uint8_t, 576> ack {};
        const ssize_t nRead = recv(fd, ack.data(), ack.size(), 0);
        if (nRead < 0)
            return ControlProbe::Answer::Unknown;
        const ControlProbe::Answer answer = judge(ack.data(), static_cast<size_t>(nRead), nRequestId);
        if (answer != ControlProbe::Answer::Unknown)
            return answer;
    }
}

}

namespace ControlProbe {

std::string addressOf(const std::string& strId)
{
    in_addr address {};
    if (inet_pton(AF_INET, strId.c_str(), &address) == 1)
        return strId;
    {
        MutexLock aravisLock(Library::g_mutex);
        const unsigned nDevices = arv_get_n_devices();
        for (unsigned i = 0; i < nDevices; ++i) {
            const char* szId = arv_get_device_id(i);
            const char* szAddress = arv_get_device_address(i);
            if (szId != nullptr && szAddress != nullptr && strId == szId)
                return szAddress;
        }
    }
    return discoveredAddress(strId);
}

Answer ask(const std::string& strAddress)
{
    sockaddr_in device {};
    device.sin_family = AF_INET;
    device.sin_port = htons(kControlPort);
    if (inet_pton(AF_INET, strAddress.c_str(), &device.sin_addr) != 1)
        return Answer::Unknown;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Answer::Unknown;
    // Connected, the socket takes datagrams from the device only.
    Answer answer = Answer::Unknown;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&device), sizeof device) == 0) {
        for (int nAttempt = 1; nAttempt <= kAttempts && answer == Answer::Unknown; ++nAttempt) {
            const uint16_t nRequestId = static_cast<uint16_t>(nAttempt);
            const std::array<uint8_t, 12> request = readRequest(nRequestId);
            if (send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()))
                break;
            answer = awaitAck(fd, nRequestId);
        }
    }
    ::close(fd);
    if (answer == Answer::Unknown)
        qCDebug(lcGrabber, "probing %s: no answer on the control port, left to Aravis", strAddress.c_str());
    return answer;
}

}
