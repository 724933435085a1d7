// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameWriter: writes a copied frame as PNG (Qt's image writer) or as binary PGM or PPM.
#pragma once

#include "frameimage.h"

#include <QtCore/QString>

// The file's suffix picks the kind: .png for any frame, .pgm for gray frames (16-bit samples
// big-endian, as Netpbm wants them), .ppm for colour frames (alpha dropped).
class CFrameWriter {
public:
    // Each is empty when the path will do, else what is wrong with it. Both are checked before
    // any camera is opened, so a bad path costs no acquisition.
    static QString checkSuffix(const QString& path);
    static QString checkWritable(const QString& path);
    // A name for the n-th frame, in the folder as given: "run.png" and 42 give "run-000042.png",
    // "./out/run.png" gives "./out/run-000042.png".
    static QString numberedPath(const QString& path, qint64 nIndex);
    // The file is there complete or not at all; a failed write names the system's reason.
    static bool write(const CFrameImage& image, const QString& path, QString* pError);

private:
    static bool writePng(const CFrameImage& image, const QString& path, QString* pError);
    static bool writeNetpbm(const CFrameImage& image, const QString& path, QString* pError);
};
