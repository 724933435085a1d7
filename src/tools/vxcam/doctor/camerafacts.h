// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraFacts: what the doctor reads of a listed camera without opening it: its address, subnet, packet size and bandwidth.
#pragma once

#include <QtCore/QString>

#include <cstdint>

struct CameraFacts {
    QString strName;
    QString strAddress;
    uint32_t nAddress = 0;    // host order; 0 where the list gave none
    uint32_t nSubnetMask = 0; // the camera's own, 0 where it could not be read
    uint32_t nPacketBytes = 0; // its stream channel's packet size, counting IP and UDP headers
    uint64_t nPayloadBytes = 0; // of a frame, 0 where unknown
    double dFrameRate = 0;      // AcquisitionFrameRate, 0 where unknown
    QString strUnread; // why something could not be read, empty when all was

    // Bytes a second at its frame rate, the packets' headers counted; 0 where unknown.
    double bandwidth() const;
    // Bits a second on the wire at its frame rate, as the grabber library's bandwidth budget
    // counts them: leader, payload packets and trailer, each with Ethernet's framing; 0 where
    // unknown.
    double wireBitsPerSecond() const;

    // Reads what the camera tells through register and memory reads alone. Threads: any.
    static CameraFacts read(const QString& name, const QString& address);
};
