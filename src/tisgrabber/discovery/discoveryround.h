// SPDX-License-Identifier: LGPL-2.1-or-later
// DiscoveryRound: the library's own GigE Vision discovery, beside Aravis's, with every answer's length checked.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Aravis lists one device per id and fills the fields that a short answer lacks with whatever
// its receive buffer held before, so two devices answering with one id show as one and a cut
// short answer as some other device or an id that nothing opens. The round sends the same
// discovery command on every IPv4 interface and keeps each answer's own bytes.
class DiscoveryRound {
public:
    struct Answer {
        std::string strAddress; // its current IP as it tells it, else where the answer came from
        std::string strMac;     // lowercase hex with colons; empty when the answer stops short of it
        std::string strVendor;  // each empty where the answer stops short of the field
        std::string strModel;
        std::string strSerial;
        bool bWhole = false; // the answer held every bootstrap field up to the user name's end

        // The device id as Aravis makes it of the answer: vendor, model and serial, the MAC
        // standing in for a missing serial.
        // Threads: any.
        std::string aravisId() const;
    };

    // Sends the command; the answers wait in the sockets until collect().
    // Threads: the thread that owns the round (a refresh under the library's lock, or an open), as collect.
    DiscoveryRound();
    ~DiscoveryRound();
    DiscoveryRound(const DiscoveryRound&) = delete;
    DiscoveryRound& operator=(const DiscoveryRound&) = delete;

    // Every answer that has come by now, one per address and MAC.
    // Threads: the thread that owns the round.
    std::vector<Answer> collect();
    // The first answer of a device with this id, waited for up to limit; none when no device
    // with it answered by then.
    // Threads: the opening thread (host, or inside a callback of another grabber), under the
    // grabber's operation lock.
    std::optional<Answer> awaitDevice(const std::string& strId, std::chrono::milliseconds limit);

private:
    std::vector<Answer> collectNow(std::set<std::string>& seen);

    std::vector<int> m_sockets;
};
