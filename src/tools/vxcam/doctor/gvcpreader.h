// SPDX-License-Identifier: LGPL-2.1-or-later
// CGvcpReader: reads of a GigE Vision device's registers and memory from a socket of the tool's own, which need no control of the device.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>

// The doctor looks at a camera another application may be streaming from: a read needs no
// privilege and changes nothing, while an open (Aravis's or the library's) takes control and
// sets up a stream. Each read waits 200 ms for its acknowledgement, twice at most.
// Threads: the one that made it.
class CGvcpReader {
public:
    explicit CGvcpReader(const QString& address);
    ~CGvcpReader();
    CGvcpReader(const CGvcpReader&) = delete;
    CGvcpReader& operator=(const CGvcpReader&) = delete;

    bool readRegister(uint32_t nAddress, uint32_t* pValue, QString* pError);
    // Any size, read in pieces of at most 512 bytes.
    bool readMemory(uint32_t nAddress, uint32_t nSize, QByteArray* pBytes, QString* pError);

private:
    // One command and its acknowledgement's data, the request id counting up.
    bool transact(uint16_t nCommand, const QByteArray& data, QByteArray* pAnswer, QString* pError);

    QString m_strAddress;
    int m_fd = -1;
    uint16_t m_nRequestId = 0;
};
