// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameSaver: the files of one grab: every k-th frame numbered, the last frame, and the files complete on disk.
#pragma once

#include "frameobserver.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// Host thread. The first write that fails (a full disk, a file-size limit) ends the saving:
// its line goes out once, error() keeps it, and nothing more is written, since the next
// frames would meet the same disk. written() holds only complete files, named as the user
// named the folder of --save.
class CFrameSaver {
public:
    // An empty path saves nothing; nEvery 0 saves no numbered frames.
    CFrameSaver(const QString& path, qint64 nEvery);

    // The latest numbered frame due, if one is; false once a write has failed.
    bool saveDue(CFrameObserver& observer);
    // The last frame to the path itself; false when it could not be written or none came.
    bool saveLast(CFrameObserver& observer);

    bool hasFailed() const { return !m_strError.isEmpty(); }
    const QString& error() const { return m_strError; }
    const QStringList& written() const { return m_lstWritten; }
    // The summary's line on the files: how many, in which folder, which names; empty
    // without --save.
    QString summaryLine() const;

private:
    void fail(const QString& error);
    QString folderText() const;
    static QString nameOf(const QString& path);

    const QString m_strPath;
    const qint64 m_nEvery;
    QStringList m_lstNumbered;
    bool m_bLastWritten = false;
    QStringList m_lstWritten; // in order
    QString m_strError;
};
