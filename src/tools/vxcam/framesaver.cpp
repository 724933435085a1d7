// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameSaver: the writes of a grab, stopped at the first failure, and their summary line.
#include "framesaver.h"

#include "console.h"
#include "framewriter.h"

// Writes the frames an observer has copied to disk and remembers which files came out whole.
// saveDue is meant to be called repeatedly during a grab and saveLast after it; both go through
// CFrameWriter and end in fail on an error, after which neither writes again. summaryLine then
// words the lists they filled. An empty path turns everything off, numbered frames included.
CFrameSaver::CFrameSaver(const QString& path, qint64 nEvery)
    : m_strPath(path)
    , m_nEvery(path.isEmpty() ? 0 : nEvery)
{
}

bool CFrameSaver::saveDue(CFrameObserver& observer)
{
    // Nothing to save counts as success; false is kept for a failure, so the caller can stop on
    // it.
    if (m_nEvery == 0 || hasFailed())
        return !hasFailed();
    CFrameImage image;
    if (!observer.takeEvery(&image))
        return true;
    QString error;
    // Numbered by the camera's frame number, not by a count of files, so names may skip.
    const QString path = CFrameWriter::numberedPath(m_strPath, image.nFrameNumber);
    if (!CFrameWriter::write(image, path, &error)) {
        fail(error);
        return false;
    }
    m_lstNumbered << path;
    m_lstWritten << path;
    return true;
}

bool CFrameSaver::saveLast(CFrameObserver& observer)
{
    if (m_strPath.isEmpty())
        return true;
    // A numbered frame that failed also rules out the last one, with no second message.
    if (hasFailed())
        return false;
    CFrameImage image;
    if (!observer.takeLast(&image)) {
        // A missing last frame goes through fail too, so hasFailed and error() report it like a
        // failed write.
        fail(QStringLiteral("no frame arrived, so %1 was not written").arg(m_strPath));
        return false;
    }
    QString error;
    if (!CFrameWriter::write(image, m_strPath, &error)) {
        fail(error);
        return false;
    }
    m_bLastWritten = true;
    m_lstWritten << m_strPath;
    CConsole::line(QStringLiteral("saved frame %1 to %2 (%3x%4, %5 bits per pixel)")
                       .arg(image.nFrameNumber)
                       .arg(m_strPath)
                       .arg(image.nWidth)
                       .arg(image.nHeight)
                       .arg(image.nBitsPerPixel));
    return true;
}

QString CFrameSaver::summaryLine() const
{
    if (m_strPath.isEmpty())
        return QString();
    // For "./out/run.png" with frames 10 and 20 saved and then the last, the line reads "files
    // written 3 in ./out/: 2 numbered run-000010.png to run-000020.png, the last frame run.png",
    // its padding aside.
    QStringList parts;
    if (m_lstNumbered.size() == 1)
        parts << QStringLiteral("1 numbered %1").arg(nameOf(m_lstNumbered.first()));
    else if (!m_lstNumbered.isEmpty())
        parts << QStringLiteral("%1 numbered %2 to %3")
                     .arg(m_lstNumbered.size())
                     .arg(nameOf(m_lstNumbered.first()), nameOf(m_lstNumbered.last()));
    if (m_bLastWritten)
        parts << QStringLiteral("the last frame %1").arg(nameOf(m_strPath));
    const QString count = QStringLiteral("  files written      %1 in %2").arg(m_lstWritten.size()).arg(folderText());
    return parts.isEmpty() ? count : count + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

void CFrameSaver::fail(const QString& error)
{
    // hasFailed tests this text, so an empty error would not stop the saving.
    m_strError = error;
    CConsole::error(error);
}

// The folder as the user typed it in --save.
QString CFrameSaver::folderText() const
{
    // The slash stays in the result: "./out/run.png" gives "./out/".
    const int nSlash = m_strPath.lastIndexOf(QLatin1Char('/'));
    return nSlash < 0 ? QStringLiteral("the current directory") : m_strPath.left(nSlash + 1);
}

QString CFrameSaver::nameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
