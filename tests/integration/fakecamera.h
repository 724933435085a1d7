// FakeCamera: a simulated GigE Vision camera inside the test process, on its own loopback address.
#pragma once

#include <arv.h>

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

private:
    std::string m_strSerial;
    std::string m_strWhy;
    std::string m_strGenicamFile;
    ArvGvFakeCamera* m_pCamera = nullptr;
};
