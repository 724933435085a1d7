// SPDX-License-Identifier: LGPL-2.1-or-later
// The log category of the module's lines: Qt's default category, so hosts filter them as
// they filter any qDebug, while qCDebug formats nothing for a filtered line.
#pragma once

#include <QtCore/QLoggingCategory>

inline const QLoggingCategory& vxLog()
{
    return *QLoggingCategory::defaultCategory();
}
