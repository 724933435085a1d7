// SPDX-License-Identifier: LGPL-2.1-or-later
// FeatureMap: a device's GenICam features as its node map holds them, listed, described and written by name.
#pragma once

#include "tisgrabberfeatures.h"

#include <arv.h>

#include <string>
#include <vector>

// Works on the node map of an open camera (arv_device_get_genicam); every read and write goes
// through the description's nodes, so the camera's own rules (selectors, converters,
// pIsLocked, pIsAvailable) apply. Reads that fail while describing are logged as debug lines
// and leave the field empty: a listing meets features the camera's present state does not
// allow, and that is no fault. A write that the camera refuses is logged as a warning.
// Threads: the caller's, under the grabber's operation lock, which serialises the device.
class FeatureMap {
public:
    struct Listed {
        std::string strName;
        std::string strCategory;
    };

    // Threads: any, under the grabber's operation lock (the camera's node map is not for two threads), as each member below.
    explicit FeatureMap(ArvCamera* pCamera);

    // Every feature node under the description's Root category, depth first, each once.
    // Threads: as the constructor.
    std::vector<Listed> list() const;
    // False for a feature the description does not have.
    // Threads: as the constructor.
    bool describe(const std::string& strName, const std::string& strCategory, TIS_FeatureInfo* pInfo) const;
    // The category that lists the feature, found by a walk; empty when none does.
    // Threads: as the constructor.
    std::string categoryOf(const std::string& strName) const;
    // TIS_FEATURE_SET or the reason it was not written.
    // Threads: as the constructor.
    int32_t set(const char* szName, const char* szValue) const;

private:
    ArvGcFeatureNode* feature(const char* szName) const;

    ArvGc* m_pGenicam;
};
