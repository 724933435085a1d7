// SPDX-License-Identifier: LGPL-2.1-or-later
// FakeCamera: a simulated GigE Vision camera inside the test process, on its own loopback address.
#pragma once

#include <arv.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class FakeCamera {
public:
    enum class Formats { Standard, MonoOnly };

    FakeCamera(std::string strAddress, std::string strSerial, Formats formats = Formats::Standard);
    ~FakeCamera();
    FakeCamera(const FakeCamera&) = delete;
    FakeCamera& operator=(const FakeCamera&) = delete;

    // False, with the reason, where the address cannot be had (not root, no loopback alias).
    bool isRunning() const { return m_pCamera != nullptr; }
    const std::string& why() const { return m_strWhy; }
    // The device id Aravis gives it: the library's unique name.
    std::string name() const { return "Aravis-Fake-" + m_strSerial; }

    uint32_t readRegister(uint32_t nAddress) const;
    void writeRegister(uint32_t nAddress, uint32_t nValue);
    void setFramePeriodMicroseconds(uint32_t nPeriod);
    // How often the camera looks for a software trigger; triggers between two looks merge.
    void setTriggerFrequency(double dHertz);
    // Share of stream packets the camera drops before sending, first sends and resends alike.
    void setPacketLossPerThousand(double dPerThousand);
    // Where the host asked the camera to stream to: its address and port, port 0 before any stream.
    std::string streamAddress() const;
    uint16_t streamPort() const;
    // Stops streaming at once, as if the host had stopped acquisition, leaving the host's stream open.
    void stopSending();

    // From here on each frame is a pattern that tells its own size and order: the first
    // 8 bytes hold its serial (1 for the first frame after this call), every later byte i
    // holds framePatternByte(serial, i). Frames counted by framesSent(); the camera stops
    // by itself after the frame with serial nLimit, so a test knows how many it sent.
    void markFrames(uint64_t nLimit);
    uint64_t framesSent() const { return m_nFramesSent.load(); }
    static uint8_t framePatternByte(uint64_t nSerial, size_t nIndex);
    // True when the size bytes at pData are a whole marked frame; the serial read from it.
    static bool isWholeMarkedFrame(const uint8_t* pData, size_t nSize, uint64_t& nSerial);

private:
    std::string m_strSerial;
    std::string m_strWhy;
    std::string m_strGenicamFile;
    ArvGvFakeCamera* m_pCamera = nullptr;
    // Written by the camera's streaming thread, read by the test's.
    std::atomic<uint64_t> m_nFramesSent {0};
    std::atomic<uint64_t> m_nFrameLimit {0};

    static void fillMarkedFrame(ArvBuffer* pBuffer, void* pSelf, guint32 nExposure, guint32 nGain, ArvPixelFormat format);
};
