// SPDX-License-Identifier: LGPL-2.1-or-later
// Looking up a GenICam feature that the camera really implements.
#include "genicamnode.h"

#include "logging.h"

#include <cstring>

ArvGcNode* implementedFeature(ArvDevice* pDevice, const char* szFeature)
{
    ArvGcNode* pNode = arv_device_get_feature(pDevice, szFeature);
    if (pNode == nullptr || !ARV_IS_GC_FEATURE_NODE(pNode))
        return nullptr;
    GError* error = nullptr;
    const bool bImplemented = arv_gc_feature_node_is_implemented(ARV_GC_FEATURE_NODE(pNode), &error);
    if (failed(error, "asking whether a feature is implemented"))
        return nullptr;
    return bImplemented ? pNode : nullptr;
}

bool offersEntry(ArvDevice* pDevice, const char* szFeature, const char* szEntry)
{
    ArvGcNode* pNode = implementedFeature(pDevice, szFeature);
    return pNode != nullptr && ARV_IS_GC_ENUMERATION(pNode) && offersEntry(ARV_GC_ENUMERATION(pNode), szEntry);
}

bool offersEntry(ArvGcEnumeration* pEnumeration, const char* szEntry)
{
    GError* error = nullptr;
    guint nEntries = 0;
    const char** aszEntries = arv_gc_enumeration_dup_available_string_values(pEnumeration, &nEntries, &error);
    if (failed(error, "listing an enumeration's entries"))
        return false;
    bool bOffered = false;
    for (guint i = 0; i < nEntries && !bOffered; ++i)
        bOffered = std::strcmp(aszEntries[i], szEntry) == 0;
    g_free(aszEntries);
    return bOffered;
}
