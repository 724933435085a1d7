// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of CFrameWriter: each frame depth into each file kind, read back sample by sample.
#include "framewriter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Width = 3; // odd, and unlike the height, so a wrong stride or a transposition shows
constexpr int Height = 2;

// Every byte differs from its neighbours, so swapped channels, bytes or rows show.
CFrameImage makeFrame(int nBitsPerPixel)
{
    CFrameImage image;
    image.nWidth = Width;
    image.nHeight = Height;
    image.nBitsPerPixel = nBitsPerPixel;
    image.nFrameNumber = 7;
    image.baPixels.resize(static_cast<int>(image.byteCount()));
    for (int i = 0; i < image.baPixels.size(); ++i)
        image.baPixels[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return image;
}

const uchar* pixelAt(const CFrameImage& image, int nX, int nY)
{
    return reinterpret_cast<const uchar*>(image.baPixels.constData()) + (nY * Width + nX) * image.bytesPerPixel();
}

// The samples of one pixel as a viewer sees them: gray, or red, green, blue.
std::array<int, 3> expectedSamples(const CFrameImage& image, int nX, int nY)
{
    const uchar* p = pixelAt(image, nX, nY);
    switch (image.nBitsPerPixel) {
    case 8: return {p[0], 0, 0};
    case 16: return {qFromUnaligned<quint16>(p), 0, 0};
    default: return {p[0], p[1], p[2]}; // stored R, G, B (, A)
    }
}

std::array<int, 3> pngSamples(const QImage& image, int nBitsPerPixel, int nX, int nY)
{
    if (nBitsPerPixel == 8)
        return {image.constScanLine(nY)[nX], 0, 0};
    if (nBitsPerPixel == 16)
        return {reinterpret_cast<const quint16*>(image.constScanLine(nY))[nX], 0, 0};
    const QRgb rgb = image.pixel(nX, nY);
    return {qRed(rgb), qGreen(rgb), qBlue(rgb)};
}

// A binary Netpbm file split into its header fields and its samples.
struct Netpbm {
    QByteArray baMagic;
    int nWidth = 0;
    int nHeight = 0;
    int nMaxValue = 0;
    QByteArray baPayload;
};

Netpbm readNetpbm(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    Netpbm result;
    result.baMagic = file.readLine().trimmed();
    const QList<QByteArray> size = file.readLine().trimmed().split(' ');
    result.nWidth = size.value(0).toInt();
    result.nHeight = size.value(1).toInt();
    result.nMaxValue = file.readLine().trimmed().toInt();
    result.baPayload = file.readAll();
    return result;
}

std::array<int, 3> netpbmSamples(const Netpbm& file, int nBitsPerPixel, int nX, int nY)
{
    const auto* p = reinterpret_cast<const uchar*>(file.baPayload.constData());
    const int nPixel = nY * Width + nX;
    if (nBitsPerPixel == 8)
        return {p[nPixel], 0, 0};
    if (nBitsPerPixel == 16)
        return {qFromBigEndian<quint16>(p + 2 * nPixel), 0, 0};
    return {p[3 * nPixel], p[3 * nPixel + 1], p[3 * nPixel + 2]};
}

struct WriteCase {
    int nBitsPerPixel;
    const char* suffix;
};

void PrintTo(const WriteCase& writeCase, std::ostream* pStream)
{
    *pStream << writeCase.nBitsPerPixel << " bits to ." << writeCase.suffix;
}

class FrameWriterTest : public ::testing::TestWithParam<WriteCase> {
protected:
    QString path(const char* suffix) const { return m_dir.filePath(QStringLiteral("frame.") + QLatin1String(suffix)); }
    QTemporaryDir m_dir;
};

// Catches a wrong depth, a byte-order slip (GRAY16 must be big-endian in PGM), swapped colour
// channels, a stray alpha channel or a wrong row stride, for every depth and file kind.
TEST_P(FrameWriterTest, WritesEverySampleInPlace)
{
    const CFrameImage frame = makeFrame(GetParam().nBitsPerPixel);
    const QString file = path(GetParam().suffix);
    QString error;
    ASSERT_TRUE(CFrameWriter::write(frame, file, &error)) << error.toStdString();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()})
        << "no temporary file may stay behind";

    if (QLatin1String(GetParam().suffix) == QLatin1String("png")) {
        const QImage image(file);
        ASSERT_EQ(image.size(), QSize(Width, Height));
        const QImage::Format nExpected = frame.nBitsPerPixel == 8 ? QImage::Format_Grayscale8
            : frame.nBitsPerPixel == 16                          ? QImage::Format_Grayscale16
                                                                 : QImage::Format_RGB32;
        EXPECT_EQ(image.format(), nExpected);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x)
                EXPECT_EQ(pngSamples(image, frame.nBitsPerPixel, x, y), expectedSamples(frame, x, y)) << x << "," << y;
        }
        return;
    }
    const Netpbm netpbm = readNetpbm(file);
    const bool bGray = frame.nBitsPerPixel <= 16;
    EXPECT_EQ(netpbm.baMagic, bGray ? QByteArray("P5") : QByteArray("P6"));
    EXPECT_EQ(netpbm.nWidth, Width);
    EXPECT_EQ(netpbm.nHeight, Height);
    EXPECT_EQ(netpbm.nMaxValue, frame.nBitsPerPixel == 16 ? 65535 : 255);
    const int nBytesPerSample = frame.nBitsPerPixel == 16 ? 2 : 1;
    ASSERT_EQ(netpbm.baPayload.size(), Width * Height * (bGray ? 1 : 3) * nBytesPerSample);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            EXPECT_EQ(netpbmSamples(netpbm, frame.nBitsPerPixel, x, y), expectedSamples(frame, x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(DepthsAndKinds, FrameWriterTest,
    ::testing::Values(WriteCase{8, "png"}, WriteCase{16, "png"}, WriteCase{24, "png"}, WriteCase{32, "png"},
                      WriteCase{8, "pgm"}, WriteCase{16, "pgm"}, WriteCase{24, "ppm"}, WriteCase{32, "ppm"}),
    [](const ::testing::TestParamInfo<WriteCase>& testInfo) {
        return "Bits" + std::to_string(testInfo.param.nBitsPerPixel) + "To" + testInfo.param.suffix;
    });

struct RefusalCase {
    const char* name;
    int nBitsPerPixel;
    const char* suffix;
    const char* message;
};

void PrintTo(const RefusalCase& refusalCase, std::ostream* pStream)
{
    *pStream << refusalCase.name;
}

class FrameWriterRefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    QTemporaryDir m_dir;
};

// Catches gray frames passed off as colour files and the reverse, and frames of a depth no
// file kind holds written as garbage.
TEST_P(FrameWriterRefusalTest, RefusesWithTheReasonAndWritesNothing)
{
    const QString file = m_dir.filePath(QStringLiteral("frame.") + QLatin1String(GetParam().suffix));
    QString error;
    EXPECT_FALSE(CFrameWriter::write(makeFrame(GetParam().nBitsPerPixel), file, &error));
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().message))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Mismatches, FrameWriterRefusalTest,
    ::testing::Values(RefusalCase{"GrayIntoPpm", 8, "ppm", "a gray frame goes into a .pgm"},
                      RefusalCase{"Gray16IntoPpm", 16, "ppm", "a gray frame goes into a .pgm"},
                      RefusalCase{"ColourIntoPgm", 24, "pgm", "a colour frame goes into a .ppm"},
                      RefusalCase{"TwelveBitsIntoPng", 12, "png", "not one of 8, 16, 24 or 32 bits"}),
    [](const ::testing::TestParamInfo<RefusalCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches an empty copy (no frame arrived) written as a zero-sized image.
TEST(FrameWriterTest, RefusesAnEmptyFrame)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(CFrameWriter::write(CFrameImage(), dir.filePath(QStringLiteral("frame.png")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Catches paths accepted that can never be written, and good ones refused.
TEST(FrameWriterTest, ChecksSuffixAndDirectoryBeforeAnyFrame)
{
    QTemporaryDir dir;
    EXPECT_TRUE(CFrameWriter::checkSuffix(QStringLiteral("a.PNG")).isEmpty());
    EXPECT_TRUE(CFrameWriter::checkSuffix(QStringLiteral("a.pgm")).isEmpty());
    EXPECT_FALSE(CFrameWriter::checkSuffix(QStringLiteral("a.jpg")).isEmpty());
    EXPECT_FALSE(CFrameWriter::checkSuffix(QStringLiteral("a")).isEmpty());
    EXPECT_TRUE(CFrameWriter::checkWritable(dir.filePath(QStringLiteral("a.png"))).isEmpty());
    EXPECT_FALSE(CFrameWriter::checkWritable(dir.filePath(QStringLiteral("missing/a.png"))).isEmpty());
    EXPECT_FALSE(CFrameWriter::checkWritable(dir.path()).isEmpty());
}

// Catches numbered names that lose the directory or the suffix, do not sort by number, or
// name the folder otherwise than the user did ("./j2-000002.png" beside "j2.png").
TEST(FrameWriterTest, NumbersFilesBesideTheGivenOne)
{
    EXPECT_EQ(CFrameWriter::numberedPath(QStringLiteral("/tmp/run.png"), 42), QStringLiteral("/tmp/run-000042.png"));
    EXPECT_EQ(CFrameWriter::numberedPath(QStringLiteral("out/x.y.pgm"), 7), QStringLiteral("out/x.y-000007.pgm"));
    EXPECT_EQ(CFrameWriter::numberedPath(QStringLiteral("j2.png"), 2), QStringLiteral("j2-000002.png"));
    EXPECT_EQ(CFrameWriter::numberedPath(QStringLiteral("./j2.png"), 2), QStringLiteral("./j2-000002.png"));
    EXPECT_EQ(CFrameWriter::numberedPath(QStringLiteral("a//b/j2.png"), 2), QStringLiteral("a//b/j2-000002.png"));
}

struct LimitCase {
    int nBitsPerPixel;
    const char* suffix;
};

void PrintTo(const LimitCase& limitCase, std::ostream* pStream)
{
    *pStream << limitCase.nBitsPerPixel << " bits to ." << limitCase.suffix;
}

// The write runs in a child whose file-size limit is far below the file, as a disk that fills
// up in mid-file; SIGXFSZ is ignored there, so the write sees EFBIG as it would see ENOSPC.
class FrameWriterFullDiskTest : public ::testing::TestWithParam<LimitCase> {
protected:
    static constexpr rlim_t LimitBytes = 2048;
    static constexpr int Side = 64; // 4096 noisy pixels: every kind of file is larger than the limit

    static CFrameImage noisyFrame(int nBitsPerPixel)
    {
        CFrameImage image;
        image.nWidth = Side;
        image.nHeight = Side;
        image.nBitsPerPixel = nBitsPerPixel;
        image.baPixels.resize(static_cast<int>(image.byteCount()));
        QRandomGenerator random(42);
        for (char& c : image.baPixels)
            c = static_cast<char>(random.bounded(256));
        return image;
    }

    // The writer's answer in the limited child: its error text, or empty when it said it wrote.
    static std::string writeLimited(const CFrameImage& image, const QString& path)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return "no pipe";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{LimitBytes, LimitBytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QString error;
            const bool bWritten = CFrameWriter::write(image, path, &error);
            const QByteArray baError = error.toUtf8();
            const ssize_t nIgnored = ::write(fds[1], baError.constData(), static_cast<size_t>(baError.size()));
            (void)nIgnored;
            ::_exit(bWritten ? 0 : 1);
        }
        ::close(fds[1]);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
        int nStatus = 0;
        ::waitpid(pid, &nStatus, 0);
        if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 1)
            return "the child did not report a failed write: " + text;
        return text.empty() ? "a failed write without a reason" : text;
    }

    QTemporaryDir m_dir;
};

// Catches a file cut short kept under its name, a temporary file left behind, a reason such
// as "Unknown error" in place of the system's, and an earlier file of the same name destroyed.
TEST_P(FrameWriterFullDiskTest, AFailedWriteLeavesNoFileAndNamesTheReason)
{
    const QString path = m_dir.filePath(QStringLiteral("frame.") + QLatin1String(GetParam().suffix));
    const QString earlier = m_dir.filePath(QStringLiteral("earlier.") + QLatin1String(GetParam().suffix));
    const CFrameImage image = noisyFrame(GetParam().nBitsPerPixel);
    QString error;
    ASSERT_TRUE(CFrameWriter::write(noisyFrame(GetParam().nBitsPerPixel), earlier, &error)) << error.toStdString();
    QFile earlierFile(earlier);
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));
    const QByteArray baEarlier = earlierFile.readAll();
    earlierFile.close();
    ASSERT_GT(baEarlier.size(), static_cast<int>(LimitBytes));

    const std::string reason = writeLimited(image, path);
    EXPECT_NE(reason.find(std::strerror(EFBIG)), std::string::npos) << reason;
    EXPECT_NE(reason.find(path.toStdString()), std::string::npos) << reason;
    EXPECT_FALSE(QFile::exists(path));
    const std::string overwritten = writeLimited(image, earlier);
    EXPECT_NE(overwritten.find(std::strerror(EFBIG)), std::string::npos) << overwritten;
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlierFile.readAll(), baEarlier) << "the file that stood there before is kept whole";
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(earlier).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameWriterFullDiskTest,
    ::testing::Values(LimitCase{8, "png"}, LimitCase{24, "png"}, LimitCase{8, "pgm"}, LimitCase{16, "pgm"},
                      LimitCase{24, "ppm"}),
    [](const ::testing::TestParamInfo<LimitCase>& testInfo) {
        return "Bits" + std::to_string(testInfo.param.nBitsPerPixel) + "To" + testInfo.param.suffix;
    });

} // namespace
