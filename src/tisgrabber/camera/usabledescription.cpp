// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether a camera's GenICam description has what opening and streaming it need.
#include "usabledescription.h"

#include "genicamnode.h"
#include "logging.h"

namespace {

enum class Kind { Integer, Enumeration, Command };

struct Needed {
    const char* szFeature;
    Kind kind;
};

const Needed kNeeded[] = {
    {"Width", Kind::Integer},
    {"Height", Kind::Integer},
    {"PixelFormat", Kind::Enumeration},
    {"PayloadSize", Kind::Integer},
    {"AcquisitionStart", Kind::Command},
    {"AcquisitionStop", Kind::Command},
};

bool isOfKind(ArvGcNode* pNode, Kind kind)
{
    switch (kind) {
    case Kind::Integer:
        return ARV_IS_GC_INTEGER(pNode);
    case Kind::Enumeration:
        return ARV_IS_GC_ENUMERATION(pNode);
    case Kind::Command:
        return ARV_IS_GC_COMMAND(pNode);
    }
    return false;
}

}

std::string unusableDescription(ArvCamera* pCamera)
{
    ArvDevice* pDevice = arv_camera_get_device(pCamera);
    if (arv_device_get_genicam(pDevice) == nullptr)
        return "the camera gave no GenICam description";
    std::string strMissing;
    for (const Needed& needed : kNeeded) {
        ArvGcNode* pNode = implementedFeature(pDevice, needed.szFeature);
        if (pNode == nullptr || !isOfKind(pNode, needed.kind))
            strMissing += std::string(strMissing.empty() ? "" : ", ") + needed.szFeature;
    }
    if (!strMissing.empty())
        return "its GenICam description lacks " + strMissing;
    GError* error = nullptr;
    const guint nPayload = arv_camera_get_payload(pCamera, &error);
    if (error != nullptr) {
        std::string strWhy = std::string("its GenICam description gives no payload size: ") + error->message;
        g_clear_error(&error);
        return strWhy;
    }
    if (nPayload == 0)
        return "its GenICam description gives a payload size of 0";
    return {};
}
