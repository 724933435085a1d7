// SPDX-License-Identifier: LGPL-2.1-or-later
// GvcpRelay: a camera reached through an address of its own, which passes its control and stream traffic on and can lose the acknowledgements of chosen writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A lossy control link without a firewall: the host opens the camera by the relay's address.
// Every control packet that reaches the relay's port 3956 goes on to the camera's, from a socket
// of the relay's per host socket, and the camera's answers come back from the relay's port 3956;
// discovery answers name the relay's address. The camera is told to stream to the relay (the
// host's writes of the stream channel's address and port are rewritten), and the relay sends
// the stream on to where the host asked for it, from the relay's address, so the stream comes
// from the device the host opened, as the library requires.
class GvcpRelay {
public:
    GvcpRelay(std::string strAddress, std::string strCameraAddress);
    ~GvcpRelay();
    GvcpRelay(const GvcpRelay&) = delete;
    GvcpRelay& operator=(const GvcpRelay&) = delete;

    // False, with the reason, when its address or sockets cannot be had.
    bool isRunning() const { return m_thread.joinable(); }
    const std::string& why() const { return m_strWhy; }
    // What the host opens.
    const std::string& address() const { return m_strAddress; }

    // From now on the camera still carries out every write of nValue to the register at
    // nAddress (WRITEREG or a WRITEMEM of that one register), retries included, but its
    // acknowledgements are dropped, until passAcknowledgements().
    // Threads: any.
    void dropAcknowledgements(uint32_t nAddress, uint32_t nValue);
    void passAcknowledgements();
    // Acknowledgements dropped so far.
    int droppedAcknowledgements() const { return m_nDropped.load(); }
    // Writes of the rule's register and value the camera received so far.
    int matchingWrites() const { return m_nMatching.load(); }

private:
    // One socket of the host's, as the camera sees it: a socket of the relay's of its own.
    struct Client {
        int nUpstream = -1;
        uint32_t nAddress = 0; // network order, as the host's datagrams came from
        uint16_t nPort = 0;
        // Request ids of the commands whose acknowledgement is to be dropped.
        std::set<uint16_t> dropIds;
    };

    void relay();
    void fromHost();
    void fromCamera(Client& client);
    void passStream();
    Client* clientFor(uint32_t nAddress, uint16_t nPort);
    // Rewrites the stream channel's registers in a write command and notes writes the rule matches.
    void inspectCommand(Client& client, uint8_t* pPacket, size_t nSize);
    // The register write of one address and value: rewritten, answers whether the rule matches it.
    bool inspectWrite(uint32_t nRegister, uint32_t& nValue);

    const std::string m_strAddress;
    const std::string m_strCameraAddress;
    std::string m_strWhy;
    int m_nControl = -1;    // the relay's port 3956
    int m_nStreamIn = -1;   // where the camera streams to
    int m_nStreamOut = -1;  // where the stream goes on to the host from
    int m_nStop = -1;       // an eventfd that ends the relay's thread
    uint16_t m_nStreamInPort = 0;
    // Relay thread only.
    std::map<std::pair<uint32_t, uint16_t>, Client> m_clients;
    // Where the host asked for the stream: network order, 0 before it did; relay thread only.
    uint32_t m_nHostStreamAddress = 0;
    uint16_t m_nHostStreamPort = 0;
    std::vector<uint8_t> m_buffer; // one datagram; relay thread only

    // Guards the rule; the test's thread sets it, the relay thread reads it.
    mutable std::mutex m_mutex;
    bool m_bDropping = false;
    uint32_t m_nDropRegister = 0;
    uint32_t m_nDropValue = 0;
    std::atomic<int> m_nDropped {0};
    std::atomic<int> m_nMatching {0};
    std::thread m_thread;
};
