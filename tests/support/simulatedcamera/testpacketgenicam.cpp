// SPDX-License-Identifier: LGPL-2.1-or-later
// The fake camera's GenICam description with the stream channel's test packet and do-not-fragment features, which Aravis's own lacks.
#include "testpacketgenicam.h"

#include <arv.h>
#include <unistd.h>

#include <fstream>

namespace {

// Bits 0 and 1 of the packet size register, in GenICam's numbering of a big-endian register
// (bit 0 the most significant), as the standard features name them.
constexpr const char* kFeatures = R"(
	<Boolean Name="GevSCPSFireTestPacket" NameSpace="Standard">
		<pValue>GevSCPSFireTestPacketRegister</pValue>
	</Boolean>
	<MaskedIntReg Name="GevSCPSFireTestPacketRegister" NameSpace="Custom">
		<Address>0xd04</Address>
		<Length>4</Length>
		<AccessMode>RW</AccessMode>
		<pPort>Device</pPort>
		<Bit>0</Bit>
		<Endianess>BigEndian</Endianess>
	</MaskedIntReg>
	<Boolean Name="GevSCPSDoNotFragment" NameSpace="Standard">
		<pValue>GevSCPSDoNotFragmentRegister</pValue>
	</Boolean>
	<MaskedIntReg Name="GevSCPSDoNotFragmentRegister" NameSpace="Custom">
		<Address>0xd04</Address>
		<Length>4</Length>
		<AccessMode>RW</AccessMode>
		<pPort>Device</pPort>
		<Bit>1</Bit>
		<Endianess>BigEndian</Endianess>
	</MaskedIntReg>
)";

}

std::string writeGenicamWithTestPackets(const std::string& strSerial)
{
    ArvFakeCamera* pTemplate = arv_fake_camera_new(strSerial.c_str());
    size_t nSize = 0;
    const char* szXml = arv_fake_camera_get_genicam_xml(pTemplate, &nSize);
    std::string strXml(szXml, nSize);
    g_object_unref(pTemplate);
    const size_t nEnd = strXml.rfind("</RegisterDescription>");
    if (nEnd == std::string::npos)
        return {};
    strXml.insert(nEnd, kFeatures);
    const std::string strPath = "/tmp/vxcam-testpackets-" + strSerial + "-" + std::to_string(getpid()) + ".xml";
    std::ofstream(strPath) << strXml;
    return strPath;
}
