// SPDX-License-Identifier: LGPL-2.1-or-later
// FeatureMap: a device's GenICam features as its node map holds them, listed, described and written by name.
#include "featuremap.h"

#include "genicamnode.h"
#include "logging.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Cut to fit, zero-terminated.
template <size_t N>
void copyText(char (&szField)[N], const char* szText)
{
    if (szText == nullptr)
        szText = "";
    const size_t nLength = strnlen(szText, N - 1);
    std::memcpy(szField, szText, nLength);
    szField[nLength] = '\0';
}

// A failed read while describing is the camera's present state, not a fault.
bool readFailed(GError*& error, const char* szFeature, const char* szWhat)
{
    if (error == nullptr)
        return false;
    qCDebug(lcGrabber, "feature %s: reading its %s: %s", szFeature, szWhat, error->message);
    g_clear_error(&error);
    return true;
}

// An enumeration is also an integer to GLib, and a command or a boolean may be too.
uint32_t typeOf(ArvGcFeatureNode* pNode)
{
    if (ARV_IS_GC_ENUMERATION(pNode))
        return TIS_FEATURE_ENUMERATION;
    if (ARV_IS_GC_BOOLEAN(pNode))
        return TIS_FEATURE_BOOLEAN;
    if (ARV_IS_GC_COMMAND(pNode))
        return TIS_FEATURE_COMMAND;
    if (ARV_IS_GC_INTEGER(pNode))
        return TIS_FEATURE_INTEGER;
    if (ARV_IS_GC_FLOAT(pNode))
        return TIS_FEATURE_FLOAT;
    if (ARV_IS_GC_STRING(pNode))
        return TIS_FEATURE_STRING;
    return TIS_FEATURE_OTHER;
}

uint32_t accessOf(ArvGcFeatureNode* pNode)
{
    switch (arv_gc_feature_node_get_actual_access_mode(pNode)) {
    case ARV_GC_ACCESS_MODE_RO: return TIS_FEATURE_READABLE;
    case ARV_GC_ACCESS_MODE_WO: return TIS_FEATURE_WRITABLE;
    case ARV_GC_ACCESS_MODE_RW: return TIS_FEATURE_READABLE | TIS_FEATURE_WRITABLE;
    default: return 0;
    }
}

// The order of the checks is GenICam's: a feature not implemented is not available, and one
// not available is neither readable nor writable, whatever its access mode.
uint32_t nowOf(ArvGcFeatureNode* pNode, const char* szName)
{
    GError* error = nullptr;
    const bool bImplemented = arv_gc_feature_node_is_implemented(pNode, &error);
    if (readFailed(error, szName, "implemented state") || !bImplemented)
        return TIS_FEATURE_NOW_NOT_IMPLEMENTED;
    const bool bAvailable = arv_gc_feature_node_is_available(pNode, &error);
    if (readFailed(error, szName, "available state") || !bAvailable)
        return TIS_FEATURE_NOW_NOT_AVAILABLE;
    if ((accessOf(pNode) & TIS_FEATURE_WRITABLE) == 0)
        return TIS_FEATURE_NOW_READ_ONLY;
    const bool bLocked = arv_gc_feature_node_is_locked(pNode, &error);
    if (readFailed(error, szName, "locked state") || bLocked)
        return TIS_FEATURE_NOW_LOCKED;
    return TIS_FEATURE_NOW_WRITABLE;
}

void describeInteger(ArvGcFeatureNode* pNode, const char* szName, TIS_FeatureInfo* pInfo)
{
    ArvGcInteger* pInteger = ARV_GC_INTEGER(pNode);
    GError* error = nullptr;
    pInfo->nMin = arv_gc_integer_get_min(pInteger, &error);
    if (!readFailed(error, szName, "minimum")) {
        pInfo->nMax = arv_gc_integer_get_max(pInteger, &error);
        if (!readFailed(error, szName, "maximum"))
            pInfo->nFlags |= TIS_FEATURE_HAS_RANGE;
    }
    pInfo->nIncrement = arv_gc_integer_get_inc(pInteger, &error);
    if (!readFailed(error, szName, "increment") && pInfo->nIncrement > 1)
        pInfo->nFlags |= TIS_FEATURE_HAS_INCREMENT;
    copyText(pInfo->szUnit, arv_gc_integer_get_unit(pInteger));
}

void describeFloat(ArvGcFeatureNode* pNode, const char* szName, TIS_FeatureInfo* pInfo)
{
    ArvGcFloat* pFloat = ARV_GC_FLOAT(pNode);
    GError* error = nullptr;
    pInfo->dMin = arv_gc_float_get_min(pFloat, &error);
    if (!readFailed(error, szName, "minimum")) {
        pInfo->dMax = arv_gc_float_get_max(pFloat, &error);
        if (!readFailed(error, szName, "maximum"))
            pInfo->nFlags |= TIS_FEATURE_HAS_RANGE;
    }
    // Aravis answers the smallest double for a float without an increment.
    pInfo->dIncrement = arv_gc_float_get_inc(pFloat, &error);
    if (!readFailed(error, szName, "increment") && pInfo->dIncrement > 1e-300)
        pInfo->nFlags |= TIS_FEATURE_HAS_INCREMENT;
    else
        pInfo->dIncrement = 0.0;
    copyText(pInfo->szUnit, arv_gc_float_get_unit(pFloat));
}

void describeEntries(ArvGcFeatureNode* pNode, const char* szName, TIS_FeatureInfo* pInfo)
{
    GError* error = nullptr;
    guint nEntries = 0;
    const char** aszEntries = arv_gc_enumeration_dup_available_string_values(ARV_GC_ENUMERATION(pNode), &nEntries, &error);
    if (readFailed(error, szName, "entries"))
        return;
    std::string strEntries;
    for (guint i = 0; i < nEntries; ++i)
        strEntries += (i == 0 ? "" : ",") + std::string(aszEntries[i]);
    g_free(aszEntries);
    copyText(pInfo->szEntries, strEntries.c_str());
}

bool parseInteger(const char* szValue, int64_t* pValue)
{
    char* pEnd = nullptr;
    errno = 0;
    const long long nValue = std::strtoll(szValue, &pEnd, 0);
    if (errno != 0 || pEnd == szValue || *pEnd != '\0')
        return false;
    *pValue = nValue;
    return true;
}

bool parseFloat(const char* szValue, double* pValue)
{
    char* pEnd = nullptr;
    errno = 0;
    const double dValue = std::strtod(szValue, &pEnd);
    if (errno != 0 || pEnd == szValue || *pEnd != '\0' || !std::isfinite(dValue))
        return false;
    *pValue = dValue;
    return true;
}

bool parseBoolean(const char* szValue, bool* pValue)
{
    if (std::strcmp(szValue, "true") == 0 || std::strcmp(szValue, "1") == 0)
        *pValue = true;
    else if (std::strcmp(szValue, "false") == 0 || std::strcmp(szValue, "0") == 0)
        *pValue = false;
    else
        return false;
    return true;
}

int32_t written(GError*& error, const char* szName)
{
    if (error == nullptr)
        return TIS_FEATURE_SET;
    const bool bRange = error->domain == ARV_GC_ERROR && error->code == ARV_GC_ERROR_OUT_OF_RANGE;
    const std::string strAttempt = std::string("writing feature ") + szName;
    failed(error, strAttempt.c_str());
    return bRange ? TIS_FEATURE_OUT_OF_RANGE : TIS_FEATURE_REFUSED;
}

int32_t setInteger(ArvGcFeatureNode* pNode, const char* szName, const char* szValue)
{
    int64_t nValue = 0;
    if (!parseInteger(szValue, &nValue))
        return TIS_FEATURE_NOT_A_VALUE;
    TIS_FeatureInfo range {};
    describeInteger(pNode, szName, &range);
    if ((range.nFlags & TIS_FEATURE_HAS_RANGE) != 0 && (nValue < range.nMin || nValue > range.nMax))
        return TIS_FEATURE_OUT_OF_RANGE;
    if ((range.nFlags & TIS_FEATURE_HAS_INCREMENT) != 0 && (nValue - range.nMin) % range.nIncrement != 0)
        return TIS_FEATURE_OUT_OF_RANGE;
    GError* error = nullptr;
    arv_gc_integer_set_value(ARV_GC_INTEGER(pNode), nValue, &error);
    return written(error, szName);
}

int32_t setFloat(ArvGcFeatureNode* pNode, const char* szName, const char* szValue)
{
    double dValue = 0.0;
    if (!parseFloat(szValue, &dValue))
        return TIS_FEATURE_NOT_A_VALUE;
    TIS_FeatureInfo range {};
    describeFloat(pNode, szName, &range);
    if ((range.nFlags & TIS_FEATURE_HAS_RANGE) != 0 && (dValue < range.dMin || dValue > range.dMax))
        return TIS_FEATURE_OUT_OF_RANGE;
    GError* error = nullptr;
    arv_gc_float_set_value(ARV_GC_FLOAT(pNode), dValue, &error);
    return written(error, szName);
}

int32_t setBoolean(ArvGcFeatureNode* pNode, const char* szName, const char* szValue)
{
    bool bValue = false;
    if (!parseBoolean(szValue, &bValue))
        return TIS_FEATURE_NOT_A_VALUE;
    GError* error = nullptr;
    arv_gc_boolean_set_value(ARV_GC_BOOLEAN(pNode), bValue, &error);
    return written(error, szName);
}

int32_t setEntry(ArvGcFeatureNode* pNode, const char* szName, const char* szValue)
{
    if (!offersEntry(ARV_GC_ENUMERATION(pNode), szValue))
        return TIS_FEATURE_OUT_OF_RANGE;
    GError* error = nullptr;
    arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(pNode), szValue, &error);
    return written(error, szName);
}

int32_t setString(ArvGcFeatureNode* pNode, const char* szName, const char* szValue)
{
    GError* error = nullptr;
    const gint64 nMaxLength = arv_gc_string_get_max_length(ARV_GC_STRING(pNode), &error);
    if (!readFailed(error, szName, "maximum length") && nMaxLength > 0
        && static_cast<gint64>(std::strlen(szValue)) > nMaxLength)
        return TIS_FEATURE_OUT_OF_RANGE;
    arv_gc_string_set_value(ARV_GC_STRING(pNode), szValue, &error);
    return written(error, szName);
}

int32_t execute(ArvGcFeatureNode* pNode, const char* szName, const char* szValue)
{
    if (szValue[0] != '\0')
        return TIS_FEATURE_NOT_A_VALUE;
    GError* error = nullptr;
    arv_gc_command_execute(ARV_GC_COMMAND(pNode), &error);
    return written(error, szName);
}

} // namespace

FeatureMap::FeatureMap(ArvCamera* pCamera)
    : m_pGenicam(arv_device_get_genicam(arv_camera_get_device(pCamera)))
{
}

ArvGcFeatureNode* FeatureMap::feature(const char* szName) const
{
    ArvGcNode* pNode = m_pGenicam == nullptr ? nullptr : arv_gc_get_node(m_pGenicam, szName);
    if (pNode == nullptr || !ARV_IS_GC_FEATURE_NODE(pNode) || ARV_IS_GC_CATEGORY(pNode))
        return nullptr;
    return ARV_GC_FEATURE_NODE(pNode);
}

std::vector<FeatureMap::Listed> FeatureMap::list() const
{
    std::vector<Listed> features;
    if (m_pGenicam == nullptr)
        return features;
    // A description may list a feature, or a category, in more than one category.
    std::set<std::string> seen {"Root"};
    std::vector<std::pair<std::string, const GSList*>> stack;
    ArvGcNode* pRoot = arv_gc_get_node(m_pGenicam, "Root");
    if (pRoot == nullptr || !ARV_IS_GC_CATEGORY(pRoot))
        return features;
    stack.emplace_back("Root", arv_gc_category_get_features(ARV_GC_CATEGORY(pRoot)));
    while (!stack.empty()) {
        const GSList*& pNext = stack.back().second;
        if (pNext == nullptr) {
            stack.pop_back();
            continue;
        }
        const std::string strName = static_cast<const char*>(pNext->data);
        const std::string strCategory = stack.back().first;
        pNext = pNext->next;
        if (!seen.insert(strName).second)
            continue;
        ArvGcNode* pNode = arv_gc_get_node(m_pGenicam, strName.c_str());
        if (pNode != nullptr && ARV_IS_GC_CATEGORY(pNode))
            stack.emplace_back(strName, arv_gc_category_get_features(ARV_GC_CATEGORY(pNode)));
        else if (pNode != nullptr && ARV_IS_GC_FEATURE_NODE(pNode))
            features.push_back({strName, strCategory});
    }
    return features;
}

std::string FeatureMap::categoryOf(const std::string& strName) const
{
    for (const Listed& listed : list()) {
        if (listed.strName == strName)
            return listed.strCategory;
    }
    return std::string();
}

bool FeatureMap::describe(const std::string& strName, const std::string& strCategory, TIS_FeatureInfo* pInfo) const
{
    ArvGcFeatureNode* pNode = feature(strName.c_str());
    if (pNode == nullptr)
        return false;
    const char* szName = strName.c_str();
    *pInfo = TIS_FeatureInfo {};
    pInfo->nSize = sizeof(TIS_FeatureInfo);
    pInfo->nType = typeOf(pNode);
    pInfo->nAccess = accessOf(pNode);
    pInfo->nNow = nowOf(pNode, szName);
    copyText(pInfo->szName, szName);
    copyText(pInfo->szCategory, strCategory.c_str());
    const char* szDescription = arv_gc_feature_node_get_description(pNode);
    copyText(pInfo->szDescription, szDescription != nullptr ? szDescription : arv_gc_feature_node_get_tooltip(pNode));
    if (pInfo->nNow == TIS_FEATURE_NOW_NOT_IMPLEMENTED || pInfo->nNow == TIS_FEATURE_NOW_NOT_AVAILABLE)
        return true;
    if (pInfo->nType == TIS_FEATURE_INTEGER)
        describeInteger(pNode, szName, pInfo);
    else if (pInfo->nType == TIS_FEATURE_FLOAT)
        describeFloat(pNode, szName, pInfo);
    else if (pInfo->nType == TIS_FEATURE_ENUMERATION)
        describeEntries(pNode, szName, pInfo);
    if (pInfo->nType != TIS_FEATURE_COMMAND && (pInfo->nAccess & TIS_FEATURE_READABLE) != 0) {
        GError* error = nullptr;
        const char* szValue = arv_gc_feature_node_get_value_as_string(pNode, &error);
        if (!readFailed(error, szName, "value"))
            copyText(pInfo->szValue, szValue);
    }
    return true;
}

int32_t FeatureMap::set(const char* szName, const char* szValue) const
{
    ArvGcFeatureNode* pNode = feature(szName);
    if (pNode == nullptr)
        return TIS_FEATURE_UNKNOWN;
    if (nowOf(pNode, szName) != TIS_FEATURE_NOW_WRITABLE)
        return TIS_FEATURE_NOT_WRITABLE;
    if (szValue == nullptr)
        szValue = "";
    switch (typeOf(pNode)) {
    case TIS_FEATURE_INTEGER: return setInteger(pNode, szName, szValue);
    case TIS_FEATURE_FLOAT: return setFloat(pNode, szName, szValue);
    case TIS_FEATURE_BOOLEAN: return setBoolean(pNode, szName, szValue);
    case TIS_FEATURE_ENUMERATION: return setEntry(pNode, szName, szValue);
    case TIS_FEATURE_STRING: return setString(pNode, szName, szValue);
    case TIS_FEATURE_COMMAND: return execute(pNode, szName, szValue);
    default: break;
    }
    GError* error = nullptr;
    arv_gc_feature_node_set_value_from_string(pNode, szValue, &error);
    return written(error, szName);
}
