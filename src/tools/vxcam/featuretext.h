// SPDX-License-Identifier: LGPL-2.1-or-later
// CFeatureText: a camera's GenICam feature as the tool shows it: a listing line, a JSON object, and why a value was refused.
#pragma once

#include "tisgrabberfeatures.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace CFeatureText {

QString typeName(uint32_t nType);
// "read-write", "read-only", ...
QString accessName(uint32_t nAccess);
// Why the feature cannot be written now; empty when it can.
QString whyNotWritable(uint32_t nNow);
// The range (with its step) of a number, or the entries of an enumeration; empty for others.
QString allowed(const TIS_FeatureInfo& info);
// One line of `features`: "Width = 512  (integer, read-write, 1..2048, px)".
QString line(const TIS_FeatureInfo& info);
QJsonObject json(const TIS_FeatureInfo& info);
// The line of a write TIS_SetFeature did not make, with what would have been allowed; the
// info is the feature as found after the answer (empty for an unknown one).
QString refusal(const QString& feature, const QString& value, int nAnswer, const TIS_FeatureInfo& info);

} // namespace CFeatureText
