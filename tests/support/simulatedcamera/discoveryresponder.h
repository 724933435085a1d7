// SPDX-License-Identifier: LGPL-2.1-or-later
// DiscoveryResponder: a device's control address that answers discovery as a test says and passes the rest to a camera.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

// Binds UDP port 3956 of its own loopback address, and of the broadcast address as a fake
// camera does, and answers every discovery itself from its own address, with
// the strings and MAC of its answer and only the first nBootstrapBytes of the bootstrap
// registers (a whole answer holds 0xF8). Every other control packet goes on to the camera
// behind it, on the same port of that camera's address, and the camera's answers come back
// from the responder's own address: opening the responder's address reaches that camera.
class DiscoveryResponder {
public:
    struct Answer {
        std::string strVendor;
        std::string strModel;
        std::string strSerial;
        uint8_t mac[6];
        size_t nBootstrapBytes = kWholeBootstrap;
        // After the other devices' answers: Aravis reads a short answer over the one before it.
        std::chrono::milliseconds delay {0};
        // Its current IP in the answer; 0.0.0.0 where not, as a device without an address yet.
        bool bTellsAddress = true;
    };
    static constexpr size_t kWholeBootstrap = 0xF8;

    DiscoveryResponder(std::string strAddress, std::string strCameraAddress, Answer answer);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // False, with the reason, when its address or sockets cannot be had.
    bool isRunning() const { return m_thread.joinable(); }
    const std::string& why() const { return m_strWhy; }
    const std::string& address() const { return m_strAddress; }
    // The MAC as Aravis writes it, lowercase hex with colons.
    std::string macText() const;
    // Writes to the camera's control channel privilege register (0x0A00) passed on so far: an
    // application taking control, or trying to.
    size_t controlClaims() const { return m_nControlClaims.load(); }

private:
    void serve();
    void answerDiscovery(const uint8_t* pPacket, const void* pFrom, unsigned nFromSize);
    void readControl(int nSocket, const void* pCamera, void* pClient, bool& bClient);

    std::string m_strAddress;
    std::string m_strCameraAddress;
    Answer m_answer;
    std::string m_strWhy;
    int m_nControlSocket = -1;   // the responder's address, port 3956
    int m_nBroadcastSocket = -1; // discovery as Aravis sends it, to 255.255.255.255:3956
    int m_nCameraSocket = -1;  // to and from the camera behind it
    std::atomic<bool> m_bStop {false};
    std::atomic<size_t> m_nControlClaims {0};
    std::thread m_thread;
};
