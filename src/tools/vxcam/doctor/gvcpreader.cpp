// SPDX-License-Identifier: LGPL-2.1-or-later
// CGvcpReader: reads of a GigE Vision device's registers and memory from a socket of the tool's own, which need no control of the device.
#include "gvcpreader.h"

#include <QtCore/QtEndian>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>

namespace {

constexpr uint16_t kControlPort = 3956;
constexpr uint8_t kKey = 0x42;
constexpr uint8_t kAckRequired = 0x01;
constexpr uint16_t kReadRegister = 0x0080;
constexpr uint16_t kReadMemory = 0x0084;
constexpr uint16_t kStatusSuccess = 0x0000;
constexpr uint32_t kMemoryPiece = 512;
constexpr int kAttempts = 2;
constexpr int kAttemptMs = 200;
constexpr int kHeaderBytes = 8;

QByteArray command(uint16_t nCommand, uint16_t nRequestId, const QByteArray& data)
{
    QByteArray packet(kHeaderBytes, '\0');
    packet[0] = static_cast<char>(kKey);
    packet[1] = static_cast<char>(kAckRequired);
    qToBigEndian<quint16>(nCommand, packet.data() + 2);
    qToBigEndian<quint16>(static_cast<quint16>(data.size()), packet.data() + 4);
    qToBigEndian<quint16>(nRequestId, packet.data() + 6);
    return packet + data;
}

QByteArray bigEndian32(uint32_t nValue)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(nValue, bytes.data());
    return bytes;
}

} // namespace

CGvcpReader::CGvcpReader(const QString& address)
    : m_strAddress(address)
{
    sockaddr_in device {};
    device.sin_family = AF_INET;
    device.sin_port = htons(kControlPort);
    if (inet_pton(AF_INET, address.toLatin1().constData(), &device.sin_addr) != 1)
        return;
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Connected, the socket takes datagrams from the device only.
    if (m_fd >= 0 && connect(m_fd, reinterpret_cast<const sockaddr*>(&device), sizeof device) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

CGvcpReader::~CGvcpReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CGvcpReader::readRegister(uint32_t nAddress, uint32_t* pValue, QString* pError)
{
    QByteArray answer;
    if (!transact(kReadRegister, bigEndian32(nAddress), &answer, pError))
        return false;
    if (answer.size() < 4) {
        *pError = QStringLiteral("%1 answered a register read without its value").arg(m_strAddress);
        return false;
    }
    *pValue = qFromBigEndian<quint32>(answer.constData());
    return true;
}

bool CGvcpReader::readMemory(uint32_t nAddress, uint32_t nSize, QByteArray* pBytes, QString* pError)
{
    pBytes->clear();
    while (static_cast<uint32_t>(pBytes->size()) < nSize) {
        const uint32_t nLeft = nSize - static_cast<uint32_t>(pBytes->size());
        // Counts are whole words; the last piece is cut back to the size asked.
        const uint32_t nPiece = std::min(kMemoryPiece, (nLeft + 3) & ~3u);
        const uint32_t nAt = nAddress + static_cast<uint32_t>(pBytes->size());
        QByteArray data = bigEndian32(nAt);
        data.append(2, '\0');
        data.append(static_cast<char>(nPiece >> 8)).append(static_cast<char>(nPiece & 0xff));
        QByteArray answer;
        if (!transact(kReadMemory, data, &answer, pError))
            return false;
        if (answer.size() < 4 + static_cast<int>(nPiece)) {
            *pError = QStringLiteral("%1 answered a memory read with %2 of %3 bytes").arg(m_strAddress).arg(answer.size() - 4).arg(nPiece);
            return false;
        }
        pBytes->append(answer.mid(4, static_cast<int>(std::min(nPiece, nLeft))));
    }
    return true;
}

bool CGvcpReader::transact(uint16_t nCommand, const QByteArray& data, QByteArray* pAnswer, QString* pError)
{
    if (m_fd < 0) {
        *pError = QStringLiteral("no socket to the control port of %1").arg(m_strAddress);
        return false;
    }
    for (int nAttempt = 0; nAttempt < kAttempts; ++nAttempt) {
        const uint16_t nRequestId = ++m_nRequestId == 0 ? ++m_nRequestId : m_nRequestId;
        const QByteArray packet = command(nCommand, nRequestId, data);
        if (send(m_fd, packet.constData(), static_cast<size_t>(packet.size()), 0) != packet.size())
            break;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAttemptMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd poller {m_fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0)
                break;
            std::array<char, 1024> ack {};
            const ssize_t nRead = recv(m_fd, ack.data(), ack.size(), 0);
            // Strays (an answer to an earlier attempt) are passed over.
            if (nRead < kHeaderBytes || qFromBigEndian<quint16>(ack.data() + 2) != nCommand + 1
                || qFromBigEndian<quint16>(ack.data() + 6) != nRequestId)
                continue;
            const uint16_t nStatus = qFromBigEndian<quint16>(ack.data());
            if (nStatus != kStatusSuccess) {
                *pError = QStringLiteral("%1 refused a read (status 0x%2)").arg(m_strAddress).arg(nStatus, 4, 16, QLatin1Char('0'));
                return false;
            }
            const int nLength = std::min<int>(qFromBigEndian<quint16>(ack.data() + 4), static_cast<int>(nRead) - kHeaderBytes);
            *pAnswer = QByteArray(ack.data() + kHeaderBytes, nLength);
            return true;
        }
    }
    *pError = QStringLiteral("%1 does not answer on its control port").arg(m_strAddress);
    return false;
}
