// SPDX-License-Identifier: LGPL-2.1-or-later
// `vxcam grab --save-every 1` onto a disk that fills up: a small tmpfs in a mount namespace of vxcam's own.
#include "simulatedcameratest.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>

#include <unistd.h>

namespace {

// Mounts a tmpfs of $0 bytes on $1 in the namespace that `unshare --mount` made (private, so
// the machine never sees it), runs vxcam, and copies what the disk holds to $2 for the test.
const char* const FullDiskScript =
    "disk=$1; out=$2; mount -t tmpfs -o size=$0 tmpfs \"$disk\" || exit 97; shift 2; "
    "\"$@\"; rc=$?; cp -a \"$disk/.\" \"$out/\" || exit 98; exit $rc";

struct FullDiskCase {
    const char* suffix;
    const char* format;
    int nChannels;        // 0 for PNG, whose size depends on the picture
    const char* diskSize; // room for a few files, not for the frames of the grab
};

void PrintTo(const FullDiskCase& diskCase, std::ostream* pStream)
{
    *pStream << diskCase.suffix;
}

// A file is whole when Netpbm holds its header and every sample, or PNG ends with IEND.
bool isWhole(const QString& path, const FullDiskCase& diskCase, uint32_t nWidth, uint32_t nHeight)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray baFile = file.readAll();
    if (diskCase.nChannels == 0)
        return baFile.endsWith(QByteArray::fromHex("0000000049454e44ae426082"));
    const QByteArray baHeader =
        QStringLiteral("%1\n%2 %3\n255\n").arg(diskCase.nChannels == 1 ? "P5" : "P6").arg(nWidth).arg(nHeight).toLatin1();
    return baFile.startsWith(baHeader) && baFile.size() == baHeader.size() + int(nWidth * nHeight) * diskCase.nChannels;
}

class SaveFullDiskTest : public SimulatedCameraTest, public ::testing::WithParamInterface<FullDiskCase> {};

// Catches frames reported saved that are empty or cut short on disk, a temporary file left
// behind, a reason other than the system's, a grab that goes on or exits 0 after a failed
// write, and a document that says complete, lacks the error or lists files that are not whole.
TEST_P(SaveFullDiskTest, AFullDiskEndsTheGrabListingOnlyWholeFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString disk = outputPath(QStringLiteral("disk"));
    const QString out = outputPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(disk) && QDir().mkpath(out));
    const QString path = disk + QStringLiteral("/f.") + QLatin1String(GetParam().suffix);
    CVxcamRun run({QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--format"),
                   QLatin1String(GetParam().format), QStringLiteral("--frames"), QStringLiteral("600"),
                   QStringLiteral("--save"), path, QStringLiteral("--save-every"), QStringLiteral("1"),
                   QStringLiteral("--json")},
                  {},
                  {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QLatin1String(FullDiskScript), QLatin1String(GetParam().diskSize), disk, out});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    ASSERT_EQ(run.exitCode(), 1) << run.transcript();
    EXPECT_TRUE(run.err().contains(QStringLiteral(": No space left on device"))) << run.transcript();
    const QJsonObject camera = run.camera();
    EXPECT_EQ(camera.value(QStringLiteral("end")).toString(), QStringLiteral("saveFailed")) << run.transcript();
    EXPECT_TRUE(camera.value(QStringLiteral("error")).toString().contains(QStringLiteral("No space left on device")))
        << run.transcript();
    EXPECT_LT(camera.value(QStringLiteral("framesDelivered")).toInt(), 600) << "the grab ends at the failure\n"
                                                                            << run.transcript();
    QStringList listed;
    for (const QJsonValue& value : camera.value(QStringLiteral("filesWritten")).toArray()) {
        const QString name = QFileInfo(value.toString()).fileName();
        listed << name;
        EXPECT_TRUE(isWhole(QDir(out).filePath(name), GetParam(), Width, Height)) << name.toStdString();
    }
    EXPECT_FALSE(listed.isEmpty()) << "some frames fit\n" << run.transcript();
    QStringList onDisk = QDir(out).entryList(QDir::Files | QDir::Hidden);
    onDisk.sort();
    listed.sort();
    EXPECT_EQ(onDisk, listed) << "every file on the disk is listed, and nothing else\n" << run.transcript();
}

// 320x240: a PGM takes 77 kB, a PPM 230 kB; a PNG of the fake camera's picture about 4 kB.
INSTANTIATE_TEST_SUITE_P(Kinds, SaveFullDiskTest,
    ::testing::Values(FullDiskCase{"png", "GRAY8", 0, "128k"}, FullDiskCase{"pgm", "GRAY8", 1, "256k"},
                      FullDiskCase{"ppm", "RGB24", 3, "512k"}),
    [](const ::testing::TestParamInfo<FullDiskCase>& testInfo) { return std::string(testInfo.param.suffix); });

} // namespace
