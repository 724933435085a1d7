// SPDX-License-Identifier: LGPL-2.1-or-later
// CompleteFile: open with O_EXCL under a temporary name, write all, close, rename; unlink on any failure.
#include "completefile.h"

#include <QtCore/QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int MaxNameTries = 100;

QString reasonOf(int nErrno)
{
    return QString::fromLocal8Bit(std::strerror(nErrno));
}

// ".NAME.PID-N.part" in the folder of the path as it was given.
QString temporaryPath(const QString& path, int nTry)
{
    const int nSlash = path.lastIndexOf(QLatin1Char('/'));
    return QStringLiteral("%1.%2.%3-%4.part")
        .arg(path.left(nSlash + 1), path.mid(nSlash + 1))
        .arg(::getpid())
        .arg(nTry);
}

// The file is made with mode 0666, so the user's umask decides, as for any new file.
int createTemporary(const QString& path, QString* pTemporary)
{
    for (int nTry = 0; nTry < MaxNameTries; ++nTry) {
        *pTemporary = temporaryPath(path, nTry);
        const int fd = ::open(QFile::encodeName(*pTemporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// 0, or the errno of the write that failed.
int writeAll(int fd, const QByteArray& baContent)
{
    const char* p = baContent.constData();
    qint64 nLeft = baContent.size();
    while (nLeft > 0) {
        const ssize_t nWritten = ::write(fd, p, static_cast<size_t>(nLeft));
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten < 0)
            return errno;
        if (nWritten == 0)
            return ENOSPC;
        p += nWritten;
        nLeft -= nWritten;
    }
    return 0;
}

} // namespace

namespace CompleteFile {

bool write(const QString& path, const QByteArray& baContent, QString* pError)
{
    QString temporary;
    const int fd = createTemporary(path, &temporary);
    if (fd < 0) {
        *pError = QStringLiteral("cannot write %1: %2").arg(path, reasonOf(errno));
        return false;
    }
    const QByteArray baTemporary = QFile::encodeName(temporary);
    int nErrno = writeAll(fd, baContent);
    // close() reports what a network file system defers until then.
    if (::close(fd) != 0 && nErrno == 0)
        nErrno = errno;
    if (nErrno == 0 && ::rename(baTemporary.constData(), QFile::encodeName(path).constData()) != 0)
        nErrno = errno;
    if (nErrno == 0)
        return true;
    ::unlink(baTemporary.constData());
    *pError = QStringLiteral("cannot write %1: %2").arg(path, reasonOf(nErrno));
    return false;
}

} // namespace CompleteFile
