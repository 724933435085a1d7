// FakeCamera: a simulated GigE Vision camera inside the test process, on its own loopback address.
#include "fakecamera.h"

#include "loopbackaddress.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

// The fake camera's own description without its one colour entry, so it streams grey only.
std::string writeMonoOnlyGenicam(const std::string& strSerial)
{
    // This camera exists only to supply its description. The XML is copied by its reported size
    // before the unref, because the text belongs to the camera object.
    ArvFakeCamera* pTemplate = arv_fake_camera_new(strSerial.c_str());
    size_t nSize = 0;
    const char* szXml = arv_fake_camera_get_genicam_xml(pTemplate, &nSize);
    std::string strXml(szXml, nSize);
    g_object_unref(pTemplate);

    const std::string strEntry = "<EnumEntry Name=\"RGB8\"";
    const size_t nBegin = strXml.find(strEntry);
    // When the entry is absent, nBegin is npos and this search finds nothing either, so the check
    // below yields an empty path.
    const size_t nEnd = strXml.find("</EnumEntry>", nBegin);
    if (nBegin == std::string::npos || nEnd == std::string::npos)
        return {};
    // The closing tag goes too: with nBegin 100 and nEnd 180, its 12 characters make the erased
    // length 92.
    strXml.erase(nBegin, nEnd + std::string("</EnumEntry>").size() - nBegin);

    // The process id keeps test processes that use the same serial from overwriting each other's
    // file.
    const std::string strPath = "/tmp/vxcam-mono-" + strSerial + "-" + std::to_string(getpid()) + ".xml";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(strPath) << strXml;
    return strPath;
}

}

// Failure leaves m_pCamera null and the reason in m_strWhy; check isRunning() before using the
// register methods.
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
    if (m_pCamera == nullptr || !arv_gv_fake_camera_is_running(m_pCamera)) {
        // Handles both cases: a null pointer is left alone, a camera that is not running is
        // released and nulled.
        g_clear_object(&m_pCamera);
        m_strWhy = "no fake camera could listen on " + strAddress;
    }
}

FakeCamera::~FakeCamera()
{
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
    // The period is the inverse of the rate: 40000 gives 25 frames per second.
    writeRegister(ARV_FAKE_CAMERA_REGISTER_ACQUISITION_FRAME_PERIOD_US, nPeriod);
}

void FakeCamera::setTriggerFrequency(double dHertz)
{
    arv_fake_camera_set_trigger_frequency(arv_gv_fake_camera_get_fake_camera(m_pCamera), dHertz);
}
