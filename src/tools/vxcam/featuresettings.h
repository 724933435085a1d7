// SPDX-License-Identifier: LGPL-2.1-or-later
// CFeatureSettings: the features a user sets by name (`set`, `--set`), written in order and put back as found.
#pragma once

#include "libraryextras.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Host thread, while the library holds the device. The tool, not the library, keeps what it
// found: `set` is meant to last, while grab and view put back what they changed at the end,
// after the stop (many features lock while the camera acquires) and before the close.
class CFeatureSettings {
public:
    struct Assignment {
        QString strFeature;
        QString strValue; // empty for a command
    };

    // "FEATURE=VALUE", or "FEATURE" alone for a command; false with the reason otherwise.
    static bool parse(const QString& text, Assignment* pAssignment, QString* pError);

    explicit CFeatureSettings(const QList<Assignment>& assignments = {});
    bool isEmpty() const { return m_lstAssignments.isEmpty(); }

    // Writes each in order, the value found before each kept for restore(). False at the first
    // write not made, with its line and exit code: 2 for what the user typed (no such feature,
    // not writable now, a value the feature does not take), 1 when the camera refused it.
    bool apply(const CLibraryExtras& extras, const QString& deviceName, QString* pError, int* pExitCode);
    // The same writes again (a reopened device), keeping what was found the first time.
    bool reapply(const CLibraryExtras& extras, const QString& deviceName, QString* pError, int* pExitCode);
    // Puts back what apply changed, last first; a line for each value it could not put back.
    QStringList restore(const CLibraryExtras& extras, const QString& deviceName);

private:
    bool write(const CLibraryExtras& extras, const QString& deviceName, bool bKeepFound, QString* pError, int* pExitCode);

    QList<Assignment> m_lstAssignments;
    QList<Assignment> m_lstFound; // the values before the writes, in the order written
};
