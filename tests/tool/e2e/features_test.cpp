// SPDX-License-Identifier: LGPL-2.1-or-later
// `vxcam features`, `get`, `set` and `grab --set` on a simulated camera, its registers read back through Aravis.
#include "pngheader.h"
#include "simulatedcameratest.h"

#include <QtCore/QJsonArray>

#include <vector>

namespace {

QStringList Arguments(const std::vector<const char*>& words)
{
    QStringList arguments;
    for (const char* word : words)
        arguments << QString::fromUtf8(word);
    return arguments;
}

// The feature of this name in a features, get or set document; empty when it is not there.
QJsonObject FeatureIn(const QJsonObject& document, const QString& name)
{
    for (const QJsonValue& value : document.value(QStringLiteral("features")).toArray()) {
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            return value.toObject();
    }
    return QJsonObject();
}

using FeaturesTest = SimulatedCameraTest;

// Catches a listing that misses the camera's features, reads their values wrongly, or leaves
// out the range, entries, type or access a user needs to set one.
TEST_F(FeaturesTest, ListsEveryFeatureWithValueRangeAndEntries)
{
    CVxcamRun run({QStringLiteral("features"), QStringLiteral("--device"), deviceName(), QStringLiteral("--json")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    const QJsonObject width = FeatureIn(run.document(), QStringLiteral("Width"));
    EXPECT_EQ(width.value(QStringLiteral("value")).toString(), QString::number(Width)) << run.transcript();
    EXPECT_EQ(width.value(QStringLiteral("type")).toString(), QStringLiteral("integer")) << run.transcript();
    EXPECT_EQ(width.value(QStringLiteral("access")).toString(), QStringLiteral("read-write")) << run.transcript();
    EXPECT_EQ(width.value(QStringLiteral("category")).toString(), QStringLiteral("ImageFormatControl")) << run.transcript();
    EXPECT_EQ(width.value(QStringLiteral("min")).toInt(), 1) << run.transcript();
    EXPECT_GE(width.value(QStringLiteral("max")).toInt(), static_cast<int>(Width)) << run.transcript();
    const QJsonObject format = FeatureIn(run.document(), QStringLiteral("PixelFormat"));
    EXPECT_TRUE(format.value(QStringLiteral("entries")).toArray().contains(QStringLiteral("Mono8"))) << run.transcript();
    EXPECT_EQ(FeatureIn(run.document(), QStringLiteral("SensorWidth")).value(QStringLiteral("access")).toString(),
              QStringLiteral("read-only"))
        << run.transcript();
    EXPECT_TRUE(FeatureIn(run.document(), QStringLiteral("AcquisitionStart")).value(QStringLiteral("value")).isNull())
        << run.transcript();
}

// Catches a get that reads another feature, or a value that is not the camera's register.
TEST_F(FeaturesTest, GetReadsTheCamerasValues)
{
    CVxcamRun run({QStringLiteral("get"), QStringLiteral("--device"), deviceName(), QStringLiteral("Width"),
                   QStringLiteral("Height")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    EXPECT_TRUE(run.out().contains(QStringLiteral("Width = %1  (integer, read-write").arg(Width))) << run.transcript();
    EXPECT_TRUE(run.out().contains(QStringLiteral("Height = %1  (integer, read-write").arg(Height))) << run.transcript();
}

// Catches a set that writes nothing, writes the wrong register, or is put back at the end of
// the command (set is meant to last).
TEST_F(FeaturesTest, SetWritesTheCamerasRegistersAndLeavesThem)
{
    CVxcamRun run({QStringLiteral("set"), QStringLiteral("--device"), deviceName(), QStringLiteral("Width=256"),
                   QStringLiteral("Height=128")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    EXPECT_EQ(m_pCamera->width(), 256u) << run.transcript();
    EXPECT_EQ(m_pCamera->height(), 128u) << run.transcript();
    EXPECT_TRUE(run.out().contains(QStringLiteral("Width = 256"))) << run.transcript();
}

struct RefusalCase {
    const char* name;
    const char* assignment;
    const char* said; // on stderr
};

void PrintTo(const RefusalCase& refusal, std::ostream* pStream)
{
    *pStream << refusal.name;
}

class FeatureRefusalTest : public SimulatedCameraTest, public ::testing::WithParamInterface<RefusalCase> {};

// Catches a value outside what the camera allows being written, or refused without naming
// the range or entries allowed, a read-only feature refused without saying why, and a usage
// error that does not exit 2.
TEST_P(FeatureRefusalTest, RefusesWithWhatIsAllowedAndWritesNothing)
{
    CVxcamRun run({QStringLiteral("set"), QStringLiteral("--device"), deviceName(), QString::fromUtf8(GetParam().assignment)});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 2) << run.transcript();
    EXPECT_TRUE(run.err().contains(QString::fromUtf8(GetParam().said))) << GetParam().said << "\n" << run.transcript();
    EXPECT_EQ(m_pCamera->width(), Width) << run.transcript();
    EXPECT_EQ(m_pCamera->bitsPerPixel(), 8u) << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Values, FeatureRefusalTest, ::testing::Values(
    RefusalCase{"OutsideTheRange", "Width=5000", "vxcam: Width=5000 is refused: the camera allows 1..2048"},
    RefusalCase{"NotAnEntry", "PixelFormat=Mono12", "PixelFormat=Mono12 is refused: the entries available now are "},
    RefusalCase{"NotANumber", "Width=wide", "Width: 'wide' is not an integer (1..2048)"},
    RefusalCase{"ReadOnly", "SensorWidth=640", "SensorWidth is not writable now: it is read-only"},
    RefusalCase{"Unknown", "Sharpness=3", "the camera has no feature Sharpness"},
    RefusalCase{"NoValue", "Width=", "'Width=' is not FEATURE=VALUE"}),
    [](const ::testing::TestParamInfo<RefusalCase>& testInfo) { return std::string(testInfo.param.name); });

struct GrabSetCase {
    const char* name;
    std::vector<const char*> options; // after grab --device NAME --frames 3 --save FILE
    uint32_t nWidthAfter;             // 0: the camera's own
};

void PrintTo(const GrabSetCase& grabCase, std::ostream* pStream)
{
    *pStream << grabCase.name;
}

class GrabSetTest : public SimulatedCameraTest, public ::testing::WithParamInterface<GrabSetCase> {};

// Catches --set not written before the frames come, not put back at the close, or put back
// despite --keep.
TEST_P(GrabSetTest, FramesHaveTheSetValueAndTheCameraIsLeftAsAsked)
{
    const QString path = outputPath(QStringLiteral("set.png"));
    CVxcamRun run(QStringList{QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--frames"),
                              QStringLiteral("3"), QStringLiteral("--save"), path}
                  + Arguments(GetParam().options));
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    EXPECT_EQ(PngHeader::read(path).nWidth, 256) << run.transcript();
    EXPECT_EQ(m_pCamera->width(), GetParam().nWidthAfter == 0 ? Width : GetParam().nWidthAfter) << run.transcript();
    EXPECT_EQ(m_pCamera->height(), Height) << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Grab, GrabSetTest, ::testing::Values(
    GrabSetCase{"PutBackAsFound", {"--set", "Width=256"}, 0},
    GrabSetCase{"PutBackInReverseOrder", {"--set", "Width=300", "--set", "Width=256"}, 0},
    GrabSetCase{"KeptWithKeep", {"--set", "Width=256", "--keep"}, 256}),
    [](const ::testing::TestParamInfo<GrabSetCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches a grab that streams although a --set was refused, or exits with a code that does
// not say the value was wrong.
TEST_F(GrabSetTest, RefusedSetEndsTheGrabBeforeItStarts)
{
    CVxcamRun run({QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--set"),
                   QStringLiteral("Height=0")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 2) << run.transcript();
    EXPECT_TRUE(run.err().contains(QStringLiteral("Height=0 is refused: the camera allows 1..2048"))) << run.transcript();
    EXPECT_FALSE(run.out().contains(QStringLiteral("grabbing from"))) << run.transcript();
    EXPECT_EQ(m_pCamera->height(), Height) << run.transcript();
}

} // namespace
