// SPDX-License-Identifier: LGPL-2.1-or-later
// FakeCamera: a simulated GigE Vision camera inside the test process, on its own loopback address.
#include "fakecamera.h"

#include "loopbackaddress.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

// The fake camera's own description without its one colour entry, so it streams grey only.
std::string writeMonoOnlyGenicam(const std::string& strSerial)
{
    // The template exists only to hand out its description. The text is copied into strXml by
    // length before the template is released, so nothing below depends on szXml.
    ArvFakeCamera* pTemplate = arv_fake_camera_new(strSerial.c_str());
    size_t nSize = 0;
    const char* szXml = arv_fake_camera_get_genicam_xml(pTemplate, &nSize);
    std::string strXml(szXml, nSize);
    g_object_unref(pTemplate);

    const std::string strEntry = "<EnumEntry Name=\"RGB8\"";
    const size_t nBegin = strXml.find(strEntry);
    // With no RGB8 entry nBegin is npos, and a search starting there finds nothing either, so the
    // single test below covers both cases.
    const size_t nEnd = strXml.find("</EnumEntry>", nBegin);
    if (nBegin == std::string::npos || nEnd == std::string::npos)
        return {};
    // Erases from the entry's opening through its 12-character closing tag: an entry at 100 whose
    // closing tag is at 400 loses 312 characters.
    strXml.erase(nBegin, nEnd + std::string("</EnumEntry>").size() - nBegin);

    // The serial keeps cameras of one process apart, the process id keeps tests running side by
    // side apart.
    const std::string strPath = "/tmp/vxcam-mono-" + strSerial + "-" + std::to_string(getpid()) + ".xml";
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path reaches Aravis.
    std::ofstream(strPath) << strXml;
    return strPath;
}

}

// Every early return leaves m_pCamera null and the reason in m_strWhy. Check isRunning() first:
// the register, stream and marking methods use m_pCamera without a test of their own.
FakeCamera::FakeCamera(std::string strAddress, std::string strSerial, Formats formats)
    : m_strSerial(std::move(strSerial))
{
    if (!ensureLoopbackAddress(strAddress, m_strWhy))
        return;
    if (formats == Formats::MonoOnly) {
        m_strGenicamFile = writeMonoOnlyGenicam(m_strSerial);
        if (m_strGenicamFile.empty()) {
            m_strWhy = "the fake camera's description has no RGB8 entry to remove";
            return;
        }
    }
    m_pCamera = arv_gv_fake_camera_new_full(strAddress.c_str(), m_strSerial.c_str(),
                                            m_strGenicamFile.empty() ? nullptr : m_strGenicamFile.c_str());
    // An object can come back without its camera listening. It is dropped here because isRunning()
    // looks only at the pointer.
    if (m_pCamera == nullptr || !arv_gv_fake_camera_is_running(m_pCamera)) {
        g_clear_object(&m_pCamera);
        m_strWhy = "no fake camera could listen on " + strAddress;
    }
}

FakeCamera::~FakeCamera()
{
    // Released before the description file it was built from is deleted. After a failed start the
    // pointer is null and this does nothing.
    g_clear_object(&m_pCamera);
    if (!m_strGenicamFile.empty())
        std::remove(m_strGenicamFile.c_str());
}

uint32_t FakeCamera::readRegister(uint32_t nAddress) const
{
    guint32 nValue = 0;
    arv_fake_camera_read_register(arv_gv_fake_camera_get_fake_camera(m_pCamera), nAddress, &nValue);
    return nValue;
}

void FakeCamera::writeRegister(uint32_t nAddress, uint32_t nValue)
{
    arv_fake_camera_write_register(arv_gv_fake_camera_get_fake_camera(m_pCamera), nAddress, nValue);
}

void FakeCamera::setFramePeriodMicroseconds(uint32_t nPeriod)
{
    writeRegister(ARV_FAKE_CAMERA_REGISTER_ACQUISITION_FRAME_PERIOD_US, nPeriod);
}

void FakeCamera::setTriggerFrequency(double dHertz)
{
    arv_fake_camera_set_trigger_frequency(arv_gv_fake_camera_get_fake_camera(m_pCamera), dHertz);
}

void FakeCamera::setPacketLossPerThousand(double dPerThousand)
{
    // The property is a ratio held as a double: 25 per thousand becomes 0.025. Dividing by 1000.0
    // gives the variadic call the type it expects.
    g_object_set(m_pCamera, "gvsp-lost-ratio", dPerThousand / 1000.0, nullptr);
}

std::string FakeCamera::streamAddress() const
{
    GSocketAddress* pAddress = arv_fake_camera_get_stream_address(arv_gv_fake_camera_get_fake_camera(m_pCamera));
    if (pAddress == nullptr)
        return {};
    // The inner address belongs to pAddress, so the text is made and copied before pAddress is
    // released; the text itself is ours to free.
    gchar* szAddress = g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(pAddress)));
    std::string strAddress = szAddress;
    g_free(szAddress);
    g_object_unref(pAddress);
    return strAddress;
}

uint16_t FakeCamera::streamPort() const
{
    GSocketAddress* pAddress = arv_fake_camera_get_stream_address(arv_gv_fake_camera_get_fake_camera(m_pCamera));
    if (pAddress == nullptr)
        return 0;
    // GLib gives the port in host byte order already, so there is no ntohs here.
    const uint16_t nPort = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(pAddress));
    g_object_unref(pAddress);
    return nPort;
}

void FakeCamera::stopSending()
{
    // The streaming thread reads this register before each frame, so a frame already on its way
    // still goes out.
    writeRegister(ARV_FAKE_CAMERA_REGISTER_ACQUISITION, 0);
}

void FakeCamera::markFrames(uint64_t nLimit)
{
    // Count and limit are set before the callback is installed, so the first marked frame finds
    // both ready. With nLimit 3 the camera sends serials 1, 2 and 3; with 0 no serial matches at
    // the start and it keeps streaming.
    m_nFramesSent.store(0);
    m_nFrameLimit.store(nLimit);
    arv_fake_camera_set_fill_pattern(arv_gv_fake_camera_get_fake_camera(m_pCamera), &FakeCamera::fillMarkedFrame, this);
}

uint8_t FakeCamera::framePatternByte(uint64_t nSerial, size_t nIndex)
{
    // The index's high bits break the 256-byte repeat of the first term, and the serial sets
    // neighbouring frames apart. Serial 2, index 300: 0x834 ^ 0x1A ^ 1 is 0x82F, cut to 0x2F.
    return static_cast<uint8_t>((nIndex * 7u) ^ (nSerial * 13u) ^ (nIndex >> 8));
}

// Judges just the nSize bytes given, so comparing the length with the payload is up to the caller.
// nSerial means something only when the result is true.
bool FakeCamera::isWholeMarkedFrame(const uint8_t* pData, size_t nSize, uint64_t& nSerial)
{
    if (pData == nullptr || nSize < sizeof(nSerial))
        return false;
    std::memcpy(&nSerial, pData, sizeof(nSerial));
    for (size_t i = sizeof(nSerial); i < nSize; ++i) {
        if (pData[i] != framePatternByte(nSerial, i))
            return false;
    }
    return true;
}

// The camera's streaming thread, once for every frame it is about to send.
void FakeCamera::fillMarkedFrame(ArvBuffer* pBuffer, void* pSelf, guint32 /*nExposure*/, guint32 /*nGain*/, ArvPixelFormat /*format*/)
{
    // The buffer tells its size only once filled; the camera's payload is what it will send.
    auto* pCamera = static_cast<FakeCamera*>(pSelf);
    const size_t nSize = arv_fake_camera_get_payload(arv_gv_fake_camera_get_fake_camera(pCamera->m_pCamera));
    auto* pData = static_cast<uint8_t*>(const_cast<void*>(arv_buffer_get_data(pBuffer, nullptr)));
    // fetch_add returns the old count, so the first frame gets serial 1. A frame counts even if
    // the size check below leaves it unfilled.
    const uint64_t nSerial = pCamera->m_nFramesSent.fetch_add(1) + 1;
    // Its streaming thread looks at the acquisition register before each frame.
    if (nSerial == pCamera->m_nFrameLimit.load())
        pCamera->stopSending();
    if (pData == nullptr || nSize < sizeof(nSerial))
        return;
    std::memcpy(pData, &nSerial, sizeof(nSerial));
    for (size_t i = sizeof(nSerial); i < nSize; ++i)
        pData[i] = framePatternByte(nSerial, i);
}
