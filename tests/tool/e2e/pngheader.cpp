// SPDX-License-Identifier: LGPL-2.1-or-later
// PngHeader: the signature and the IHDR chunk, which the format fixes at the start of the file.
#include "pngheader.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>

namespace {

int channelsOf(int nColourType)
{
    switch (nColourType) {
    case 0: return 1; // gray
    case 2: return 3; // RGB
    case 4: return 2; // gray and alpha
    case 6: return 4; // RGB and alpha
    default: return 0;
    }
}

} // namespace

PngHeader PngHeader::read(const QString& path)
{
    PngHeader header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return header;
    const QByteArray baStart = file.read(26);
    if (baStart.size() < 26 || !baStart.startsWith("\x89PNG\r\n\x1a\n") || baStart.mid(12, 4) != "IHDR")
        return header;
    const auto* p = reinterpret_cast<const uchar*>(baStart.constData());
    header.nWidth = static_cast<int>(qFromBigEndian<quint32>(p + 16));
    header.nHeight = static_cast<int>(qFromBigEndian<quint32>(p + 20));
    header.nBitsPerPixel = p[24] * channelsOf(p[25]);
    header.bColour = (p[25] & 2) != 0;
    header.bValid = header.nBitsPerPixel > 0;
    return header;
}
