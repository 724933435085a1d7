// GvspSender: a stand-in for a camera's stream channel that sends whatever frame a test makes up.
#pragma once

#include <arv.h>

#include <cstdint>
#include <string>

// Sends from the address given, the camera's own one included, and from the source port given
// (0: one the system picks). Standard 16-bit block ids.
class GvspSender {
public:
    struct Frame {
        uint16_t nBlockId;
        uint32_t nWidth;  // as the leader claims them
        uint32_t nHeight;
        ArvPixelFormat pixelFormat;
        uint32_t nDataBytes; // what the one data packet really holds
        bool bTrailer = true; // without it the frame never completes
    };

    GvspSender(const std::string& strFromAddress, const std::string& strToAddress, uint16_t nToPort, uint16_t nFromPort = 0);
    ~GvspSender();
    GvspSender(const GvspSender&) = delete;
    GvspSender& operator=(const GvspSender&) = delete;

    bool isOpen() const { return m_nSocket >= 0; }
    // Leader, one data packet, trailer if asked; false when a packet could not be sent.
    bool send(const Frame& frame);

private:
    bool sendPacket(const uint8_t* pPacket, size_t nSize);

    int m_nSocket = -1;
    std::string m_strToAddress;
    uint16_t m_nToPort;
};
