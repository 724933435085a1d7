// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameWriter: PNG through QImage, PGM and PPM by hand.
#include "framewriter.h"

#include "completefile.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QtEndian>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <unistd.h>

namespace {

// Turns a copied frame into the bytes of a PNG, PGM or PPM file, the kind being chosen by the
// path's suffix. The two checks and numberedPath deal with paths alone; write first makes sure of
// the frame's depth and size, then hands it to writePng or writeNetpbm. Both build the whole file
// in memory and pass it to CompleteFile::write in one piece. The helpers here rely on write having
// checked the frame before they touch its pixels.
enum FileKind { FileKind_Unknown, FileKind_Png, FileKind_Pgm, FileKind_Ppm };

FileKind kindOf(const QString& path)
{
    // Only what follows the last dot counts, in either case: "run.v2.PNG" is a PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return FileKind_Png;
    if (suffix == QLatin1String("pgm"))
        return FileKind_Pgm;
    if (suffix == QLatin1String("ppm"))
        return FileKind_Ppm;
    return FileKind_Unknown;
}

bool isGray(const CFrameImage& image)
{
    return image.nBitsPerPixel == 8 || image.nBitsPerPixel == 16;
}

bool isColour(const CFrameImage& image)
{
    return image.nBitsPerPixel == 24 || image.nBitsPerPixel == 32;
}

QImage::Format qtFormatOf(const CFrameImage& image)
{
    switch (image.nBitsPerPixel) {
    case 8: return QImage::Format_Grayscale8;
    // QImage takes 16-bit samples in the host's byte order, so they go in unswapped here, unlike
    // in grayPayload.
    case 16: return QImage::Format_Grayscale16;
    // The grabber library hands colour frames over in the camera's own order: R, G, B (, A).
    case 24: return QImage::Format_RGB888;
    // RGBX, not RGBA: the fourth byte is not treated as alpha, so it cannot make the picture
    // transparent.
    case 32: return QImage::Format_RGBX8888;
    default: return QImage::Format_Invalid;
    }
}

QByteArray grayPayload(const CFrameImage& image)
{
    // Single bytes have no order to change, so the array is returned as it is.
    if (image.nBitsPerPixel == 8)
        return image.baPixels;
    QByteArray baOut(image.baPixels.size(), '\0');
    const char* pIn = image.baPixels.constData();
    char* pOut = baOut.data();
    // Each sample is read in host order and stored high byte first: on a little-endian host the
    // bytes 34 12 become 12 34. The bound i + 1 keeps both bytes of a sample inside the array.
    for (int i = 0; i + 1 < baOut.size(); i += 2)
        qToBigEndian(qFromUnaligned<quint16>(pIn + i), pOut + i);
    return baOut;
}

QByteArray colourPayload(const CFrameImage& image)
{
    const int nIn = image.bytesPerPixel();
    const int nPixels = image.baPixels.size() / nIn;
    QByteArray baOut(nPixels * 3, '\0');
    const char* pIn = image.baPixels.constData();
    char* pOut = baOut.data();
    // Copies three bytes of each pixel and steps over a fourth. With nIn 4, pixel 2 is read from
    // offsets 8 to 10 and written to 6 to 8.
    for (int i = 0; i < nPixels; ++i) {
        pOut[3 * i] = pIn[nIn * i];
        pOut[3 * i + 1] = pIn[nIn * i + 1];
        pOut[3 * i + 2] = pIn[nIn * i + 2];
    }
    return baOut;
}

QString describe(const CFrameImage& image)
{
    return QStringLiteral("%1x%2, %3 bits per pixel").arg(image.nWidth).arg(image.nHeight).arg(image.nBitsPerPixel);
}

} // namespace

QString CFrameWriter::checkSuffix(const QString& path)
{
    if (kindOf(path) == FileKind_Unknown)
        return QStringLiteral("%1: frames are saved as .png, .pgm or .ppm").arg(path);
    return QString();
}

QString CFrameWriter::checkWritable(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("%1 is a directory").arg(path);
    // For a bare file name absolutePath is the current directory.
    const QFileInfo dir(info.absolutePath());
    if (!dir.isDir())
        return QStringLiteral("cannot write %1: no directory %2").arg(path, dir.filePath());
    // An existing file must itself be writable; for a new one the right to write into its
    // directory is what counts.
    const QString target = info.exists() ? info.absoluteFilePath() : dir.absoluteFilePath();
    if (::access(QFile::encodeName(target).constData(), W_OK) != 0)
        return QStringLiteral("cannot write %1: permission denied").arg(path);
    return QString();
}

QString CFrameWriter::numberedPath(const QString& path, qint64 nIndex)
{
    // The folder stays as the user typed it, so every file of a grab is named the same way.
    const QFileInfo info(path);
    const int nSlash = path.lastIndexOf(QLatin1Char('/'));
    // completeBaseName drops only the last suffix: "run.v2.png" and 42 give "run.v2-000042.png".
    // The number is padded to six digits, and a longer one is kept in full.
    return QStringLiteral("%1%2-%3.%4")
        .arg(path.left(nSlash + 1), info.completeBaseName())
        .arg(nIndex, 6, 10, QLatin1Char('0'))
        .arg(info.suffix());
}

bool CFrameWriter::write(const CFrameImage& image, const QString& path, QString* pError)
{
    // The writers below read the pixels through raw pointers by width, height and depth, so an
    // array of another size must be turned away here.
    if (image.isEmpty() || image.baPixels.size() != image.byteCount() || (!isGray(image) && !isColour(image))) {
        *pError = QStringLiteral("cannot write %1: the frame (%2) is not one of 8, 16, 24 or 32 bits per pixel")
                      .arg(path, describe(image));
        return false;
    }
    if (kindOf(path) == FileKind_Png)
        return writePng(image, path, pError);
    // Whatever is not .png comes here, and writeNetpbm takes all but .pgm as PPM, so the path has
    // to have passed checkSuffix.
    return writeNetpbm(image, path, pError);
}

bool CFrameWriter::writePng(const CFrameImage& image, const QString& path, QString* pError)
{
    // The image only refers to baPixels and does not copy it, so the frame must outlive it. The
    // row length is given because rows are packed: five pixels of 24 bits take 15 bytes, where
    // QImage would by default expect rows aligned to 16.
    const QImage qimage(reinterpret_cast<const uchar*>(image.baPixels.constData()), image.nWidth, image.nHeight,
                        image.nWidth * image.bytesPerPixel(), qtFormatOf(image));
    // Encoded in memory first, so a failing disk is seen by the one write that can name why.
    QByteArray baPng;
    QBuffer buffer(&baPng);
    if (!buffer.open(QIODevice::WriteOnly) || !qimage.save(&buffer, "PNG")) {
        *pError = QStringLiteral("cannot write %1: the PNG encoder refused the frame (%2)").arg(path, describe(image));
        return false;
    }
    return CompleteFile::write(path, baPng, pError);
}

bool CFrameWriter::writeNetpbm(const CFrameImage& image, const QString& path, QString* pError)
{
    const bool bPgm = kindOf(path) == FileKind_Pgm;
    // Fails for gray into .ppm as well as colour into .pgm, since neither format can hold the
    // other's samples.
    if (bPgm != isGray(image)) {
        *pError = QStringLiteral("cannot write %1: a %2 frame goes into a %3 or .png file")
                      .arg(path, isGray(image) ? QStringLiteral("gray") : QStringLiteral("colour"),
                           isGray(image) ? QStringLiteral(".pgm") : QStringLiteral(".ppm"));
        return false;
    }
    // The maximum also tells a reader the sample size: above 255 each sample takes two bytes. A
    // 640 by 480 frame of 16 bits gets the header "P5", "640 480", "65535", each on its own line,
    // and the pixels follow at once.
    const int nMaxValue = image.nBitsPerPixel == 16 ? 65535 : 255;
    const QByteArray baHeader = QStringLiteral("%1\n%2 %3\n%4\n")
                                    .arg(bPgm ? QStringLiteral("P5") : QStringLiteral("P6"))
                                    .arg(image.nWidth)
                                    .arg(image.nHeight)
                                    .arg(nMaxValue)
                                    .toLatin1();
    return CompleteFile::write(path, baHeader + (bPgm ? grayPayload(image) : colourPayload(image)), pError);
}
