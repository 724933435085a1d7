// SPDX-License-Identifier: LGPL-2.1-or-later
// CompleteFile: a file that appears under its name only once every byte of it is written.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The bytes go to a temporary name beside the file (same folder, so the same file system),
// which is renamed to the file's name once they are all written and closed. A write that
// fails (a full disk, a file-size limit) removes the temporary file, leaves whatever stood
// under the name before untouched, and answers the system's reason ("No space left on device").
namespace CompleteFile {

bool write(const QString& path, const QByteArray& baContent, QString* pError);

} // namespace CompleteFile
