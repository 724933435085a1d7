// SPDX-License-Identifier: LGPL-2.1-or-later
// --json of list, grab and demo: one document on stdout, each key with its type, read against simulated cameras.
#include "simulatedcameratest.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

struct KeyType {
    const char* key;
    QJsonValue::Type type;
};

// The keys of a camera in the documents of grab and demo; snaps and snapToFrameMs depend on the mode.
const std::vector<KeyType> FrameKeys = {
    {"device", QJsonValue::String},          {"framesDelivered", QJsonValue::Double},
    {"framesPerSecond", QJsonValue::Double}, {"lostFrames", QJsonValue::Double},
    {"incompleteFrames", QJsonValue::Double}, {"libraryCounters", QJsonValue::Object},
    {"bitsPerPixel", QJsonValue::Double},    {"filesWritten", QJsonValue::Array},
};

const std::vector<KeyType> GrabKeys = {
    {"mode", QJsonValue::Double},   {"format", QJsonValue::String},      {"end", QJsonValue::String},
    {"warnings", QJsonValue::Array}, {"elapsedSeconds", QJsonValue::Double},
    {"packetCounters", QJsonValue::Object}, {"framesBroken", QJsonValue::Object}, {"megabytesPerSecond", QJsonValue::Double},
    {"streamLink", QJsonValue::Object},
};

void ExpectKeyTypes(const QJsonObject& object, const std::vector<KeyType>& keys, const std::string& transcript)
{
    for (const KeyType& keyType : keys)
        EXPECT_EQ(object.value(QLatin1String(keyType.key)).type(), keyType.type) << keyType.key << "\n" << transcript;
}

// Our grabber library names the path of every stream it started, and its socket buffer.
void ExpectReceivePath(const QJsonObject& object, const std::string& transcript)
{
    const QString path = object.value(QStringLiteral("receivePath")).toString();
    EXPECT_EQ(path, QLatin1String("own receiver")) << transcript;
    const QJsonObject buffer = object.value(QStringLiteral("socketBufferBytes")).toObject();
    EXPECT_TRUE(buffer.value(QStringLiteral("granted")).isDouble()) << transcript;
    EXPECT_TRUE(buffer.value(QStringLiteral("asked")).isDouble()) << transcript;
}

using ListJsonTest = SimulatedCameraTest;

// Catches a list document that misses a device, mixes other lines into stdout, or names the wrong command.
TEST_F(ListJsonTest, NamesEveryDeviceInOneDocument)
{
    CSimulatedCamera second(QLatin1String(CTestNetwork::SecondAddress), QStringLiteral("E2E02"));
    ASSERT_TRUE(second.isRunning());
    CVxcamRun run({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    const QJsonObject document = run.document();
    EXPECT_EQ(document.value(QStringLiteral("command")).toString(), QStringLiteral("list")) << run.transcript();
    const QJsonArray devices = document.value(QStringLiteral("devices")).toArray();
    EXPECT_TRUE(devices.contains(deviceName())) << run.transcript();
    EXPECT_TRUE(devices.contains(second.deviceId())) << run.transcript();
}

// Catches a list document without the devices' descriptions or with one out of step with its name.
TEST_F(ListJsonTest, DescribesEveryDevice)
{
    CVxcamRun run({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    const QJsonArray details = run.document().value(QStringLiteral("deviceInfo")).toArray();
    const auto found = std::find_if(details.begin(), details.end(), [&](const QJsonValue& value) {
        return value.toObject().value(QStringLiteral("name")).toString() == deviceName();
    });
    ASSERT_NE(found, details.end()) << run.transcript();
    const QJsonObject device = found->toObject();
    EXPECT_EQ(device.value(QStringLiteral("vendor")).toString(), QStringLiteral("Aravis")) << run.transcript();
    EXPECT_EQ(device.value(QStringLiteral("model")).toString(), QStringLiteral("Fake")) << run.transcript();
    EXPECT_EQ(device.value(QStringLiteral("serial")).toString(), m_pCamera->serial()) << run.transcript();
    EXPECT_EQ(device.value(QStringLiteral("address")).toString(), m_pCamera->address()) << run.transcript();
    EXPECT_EQ(device.value(QStringLiteral("mac")).toString().size(), 17) << run.transcript();
}

struct ModeCase {
    const char* name;
    std::vector<const char*> arguments;
    QJsonValue::Type snaps;
    QJsonValue::Type latency;
};

void PrintTo(const ModeCase& modeCase, std::ostream* pStream)
{
    *pStream << modeCase.name;
}

class GrabJsonTest : public SimulatedCameraTest, public ::testing::WithParamInterface<ModeCase> {};

// Catches a key missing from the grab document or of the wrong type in some mode, human
// text on stdout, and numbers that do not match the frames the camera sent.
TEST_P(GrabJsonTest, DocumentHasEveryKeyWithItsType)
{
    QStringList arguments{QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--json")};
    for (const char* argument : GetParam().arguments)
        arguments << QString::fromUtf8(argument);
    CVxcamRun run(arguments);
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    EXPECT_EQ(run.document().value(QStringLiteral("command")).toString(), QStringLiteral("grab")) << run.transcript();
    const QJsonObject camera = run.camera();
    ExpectKeyTypes(camera, FrameKeys, run.transcript());
    ExpectKeyTypes(camera, GrabKeys, run.transcript());
    ExpectReceivePath(camera, run.transcript());
    EXPECT_EQ(camera.value(QStringLiteral("snaps")).type(), GetParam().snaps) << run.transcript();
    EXPECT_EQ(camera.value(QStringLiteral("snapToFrameMs")).type(), GetParam().latency) << run.transcript();
    EXPECT_FALSE(camera.contains(QStringLiteral("outages"))) << "only with --reconnect\n" << run.transcript();
    EXPECT_EQ(camera.value(QStringLiteral("device")).toString(), deviceName());
    EXPECT_EQ(camera.value(QStringLiteral("end")).toString(), QStringLiteral("complete"));
    EXPECT_GE(camera.value(QStringLiteral("framesDelivered")).toInt(), 4) << run.transcript();
    EXPECT_GT(camera.value(QStringLiteral("framesPerSecond")).toDouble(), 0.0) << run.transcript();
    EXPECT_EQ(camera.value(QStringLiteral("bitsPerPixel")).toInt(), static_cast<int>(m_pCamera->bitsPerPixel()));
    // A frame the library completes as the stop closes its gate is counted but not delivered.
    const int nCompleted = camera.value(QStringLiteral("libraryCounters")).toObject().value(QStringLiteral("completed")).toInt(-1);
    const int nDelivered = camera.value(QStringLiteral("framesDelivered")).toInt();
    EXPECT_GE(nCompleted, nDelivered) << run.transcript();
    EXPECT_LE(nCompleted, nDelivered + 1) << run.transcript();
    // The camera's own packets are never counted as another sender's.
    EXPECT_EQ(camera.value(QStringLiteral("libraryCounters")).toObject().value(QStringLiteral("foreignPackets")).toInt(-1), 0)
        << run.transcript();
    EXPECT_TRUE(camera.value(QStringLiteral("warnings")).toArray().isEmpty()) << run.transcript();
    EXPECT_TRUE(run.err().contains(QStringLiteral("summary: complete"))) << "the human summary goes to stderr\n"
                                                                          << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Modes, GrabJsonTest, ::testing::Values(
    ModeCase{"SoftwareTriggered", {"--mode", "1", "--frames", "4", "--snap-interval", "40"}, QJsonValue::Object,
             QJsonValue::Object},
    ModeCase{"FreeRunning", {"--mode", "2", "--frames", "6"}, QJsonValue::Null, QJsonValue::Null},
    ModeCase{"FrameLimit", {"--mode", "3", "--limit", "3", "--frames", "8", "--snap-interval", "20"}, QJsonValue::Object,
             QJsonValue::Null}),
    [](const ::testing::TestParamInfo<ModeCase>& testInfo) { return std::string(testInfo.param.name); });

using GrabJsonFilesTest = SimulatedCameraTest;

// Catches a document that leaves out files it wrote or names files that are not there.
TEST_F(GrabJsonFilesTest, ListsEveryFileWritten)
{
    const QString path = outputPath(QStringLiteral("run.pgm"));
    CVxcamRun run({QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--frames"),
                   QStringLiteral("6"), QStringLiteral("--save"), path, QStringLiteral("--save-every"), QStringLiteral("2"),
                   QStringLiteral("--json")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    QStringList listed;
    for (const QJsonValue& value : run.camera().value(QStringLiteral("filesWritten")).toArray())
        listed << value.toString();
    QStringList onDisk;
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
        onDisk << outputPath(name);
    listed.sort();
    onDisk.sort();
    EXPECT_EQ(listed, onDisk) << run.transcript();
    EXPECT_TRUE(listed.contains(path)) << run.transcript();
}

struct PathFormCase {
    const char* name;
    const char* folder; // as typed before the file name, "" for the current directory
    const char* folderText; // as the summary names it
};

void PrintTo(const PathFormCase& pathCase, std::ostream* pStream)
{
    *pStream << pathCase.name;
}

class GrabJsonPathTest : public SimulatedCameraTest, public ::testing::WithParamInterface<PathFormCase> {};

// Catches numbered files named otherwise than the last frame ("./j2-000002.png" beside
// "j2.png"), and a summary that does not say how many files went where.
TEST_P(GrabJsonPathTest, NamesEveryFileInTheFormOfTheSavePath)
{
    const QString folder = QString::fromUtf8(GetParam().folder);
    const QString path = folder + QStringLiteral("j2.png");
    // Run in the test's directory, so that relative paths land there.
    CVxcamRun run({QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--frames"),
                   QStringLiteral("6"), QStringLiteral("--save"), path, QStringLiteral("--save-every"), QStringLiteral("2"),
                   QStringLiteral("--json")},
                  {},
                  {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cd \"$0\" && mkdir -p out && exec \"$@\""),
                   m_dir.path()});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    const QJsonArray files = run.camera().value(QStringLiteral("filesWritten")).toArray();
    ASSERT_GE(files.size(), 4) << run.transcript();
    const QRegularExpression reNumbered(QStringLiteral("^%1j2-\\d{6}\\.png$").arg(QRegularExpression::escape(folder)));
    for (int i = 0; i + 1 < files.size(); ++i)
        EXPECT_TRUE(reNumbered.match(files.at(i).toString()).hasMatch()) << files.at(i).toString().toStdString();
    EXPECT_EQ(files.last().toString(), path) << run.transcript();
    EXPECT_TRUE(run.err().contains(QStringLiteral("  files written      %1 in %2: %3 numbered ")
                                       .arg(files.size())
                                       .arg(QString::fromUtf8(GetParam().folderText))
                                       .arg(files.size() - 1)))
        << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Folders, GrabJsonPathTest, ::testing::Values(
    PathFormCase{"CurrentDirectory", "", "the current directory"},
    PathFormCase{"DotSlashFolder", "./out/", "./out/"}),
    [](const ::testing::TestParamInfo<PathFormCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches a failure that leaves stdout without a document, or a document without the reason.
TEST(GrabJsonFailureTest, AnUnopenedDeviceGivesADocumentWithTheError)
{
    ASSERT_TRUE(CTestNetwork::isReady()) << CTestNetwork::problem().toStdString();
    CVxcamRun run({QStringLiteral("grab"), QStringLiteral("--device"), QStringLiteral("Aravis-Fake-NOSUCH"),
                   QStringLiteral("--json")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 1) << run.transcript();
    EXPECT_EQ(run.document().value(QStringLiteral("command")).toString(), QStringLiteral("grab")) << run.transcript();
    EXPECT_TRUE(run.document().value(QStringLiteral("error")).toString().contains(QStringLiteral("did not open")))
        << run.transcript();
}

// Catches a demo document without its devices, a camera's frames, latencies or file, or
// one that says ok for a camera that did not go the whole road.
TEST(DemoJsonTest, SumsUpEveryCameraInOneDocument)
{
    ASSERT_TRUE(CTestNetwork::isReady()) << CTestNetwork::problem().toStdString();
    QTemporaryDir dir;
    CVxcamRun run({QStringLiteral("demo"), QStringLiteral("--output-dir"), dir.path(), QStringLiteral("--json")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    const QJsonObject document = run.document();
    EXPECT_EQ(document.value(QStringLiteral("command")).toString(), QStringLiteral("demo")) << run.transcript();
    EXPECT_EQ(document.value(QStringLiteral("ok")), QJsonValue(true)) << run.transcript();
    EXPECT_TRUE(document.value(QStringLiteral("devices")).toArray().contains(QStringLiteral("Aravis-Fake-VXDEMO1")))
        << run.transcript();
    const QJsonObject camera = run.camera();
    ExpectKeyTypes(camera, FrameKeys, run.transcript());
    ExpectReceivePath(camera, run.transcript());
    EXPECT_EQ(camera.value(QStringLiteral("ok")), QJsonValue(true)) << run.transcript();
    EXPECT_EQ(camera.value(QStringLiteral("device")).toString(), QStringLiteral("Aravis-Fake-VXDEMO1"));
    EXPECT_EQ(camera.value(QStringLiteral("snapToFrameMs")).toObject().value(QStringLiteral("count")).toInt(), 10)
        << run.transcript();
    const QJsonArray files = camera.value(QStringLiteral("filesWritten")).toArray();
    ASSERT_EQ(files.size(), 1) << run.transcript();
    EXPECT_TRUE(QFile::exists(files.at(0).toString())) << run.transcript();
}

} // namespace
