// SPDX-License-Identifier: LGPL-2.1-or-later
// CDemoCommand: the demo's stages in order, each saying what it does.
#include "democommand.h"

#include "cameramodule.h"
#include "console.h"
#include "demoroad.h"
#include "exitcode.h"
#include "framewriter.h"
#include "jsonreport.h"
#include "libraryextras.h"
#include "optionvalue.h"
#include "privatenetwork.h"
#include "runreport.h"
#include "simulatedcamera.h"

#include <QtCore/QDir>
#include <QtCore/QThread>

namespace {

const QString OptionCameras = QStringLiteral("cameras");
const QString OptionOutputDir = QStringLiteral("output-dir");
// Snaps answer within a few milliseconds instead of the fake camera's 40.
constexpr double TriggerFrequencyHz = 200.0;

// Serials count from one: index 0 gives VXDEMO1 and index 15 gives VXDEMO16. The check in run()
// and the cameras built in startCameras() both take the serial from here, so they agree on the
// first camera's.
QString serialOf(int nIndex)
{
    return QStringLiteral("VXDEMO%1").arg(nIndex + 1);
}

// The snap line needs at least one measured latency and the file line a written image, so a camera
// that never opened prints only FAILED and three lines of zeros.
void printOutcome(const QString& deviceName, const CDemoRoad::Outcome& outcome)
{
    CConsole::line(QStringLiteral("  %1: %2").arg(deviceName, outcome.bOk ? QStringLiteral("ok") : QStringLiteral("FAILED")));
    CConsole::line(QStringLiteral("    frames delivered   %1").arg(outcome.nFrames));
    CConsole::line(QStringLiteral("    frames per second  %1 (free-running)").arg(outcome.dFreeRunFps, 0, 'f', 1));
    CConsole::line(QStringLiteral("    lost frames        %1 (gaps in frame numbers)").arg(outcome.nLost));
    if (outcome.snapStats.latencyCount() > 0)
        CConsole::line(QStringLiteral("    snap-to-frame      %1").arg(CRunReport::latencyText(outcome.snapStats)));
    if (!outcome.strImagePath.isEmpty())
        CConsole::line(QStringLiteral("    last frame         %1 (%2)").arg(outcome.strImagePath, outcome.strImageText));
}

QJsonObject summaryObject(const QString& deviceName, const CDemoRoad::Outcome& outcome)
{
    // A null pointer stands for counters that could not be read, so the zeros in the default-built
    // struct are not passed on as measurements.
    QJsonObject object =
        CJsonReport::frames(outcome.allStats, outcome.dFreeRunFps, outcome.bCounters ? &outcome.counters : nullptr);
    object.insert(QStringLiteral("device"), deviceName);
    object.insert(QStringLiteral("ok"), outcome.bOk);
    object.insert(QStringLiteral("snapToFrameMs"), CJsonReport::latency(outcome.snapStats));
    // Always a list, with one path or none, so a reader of the JSON need not handle a missing key.
    object.insert(QStringLiteral("filesWritten"), CJsonReport::strings(outcome.strImagePath.isEmpty()
                                                                          ? QStringList()
                                                                          : QStringList{outcome.strImagePath}));
    return object;
}

} // namespace

QString CDemoCommand::summary() const
{
    return QStringLiteral("Show the module at work on simulated GigE Vision cameras.");
}

void CDemoCommand::declareOptions(QCommandLineParser& parser) const
{
    parser.addOptions({
        {OptionCameras, QStringLiteral("Number of simulated cameras, streamed at once (default 1, at most %1).").arg(MaxCameras),
         QStringLiteral("n")},
        {OptionOutputDir, QStringLiteral("Where the last frames go (default: the current directory)."), QStringLiteral("dir")},
    });
    parser.addOption(CJsonReport::option());
}

bool CDemoCommand::readOptions(const QCommandLineParser& parser, QString* pError)
{
    m_bJson = CJsonReport::isRequested(parser);
    return OptionValue::readText(parser, OptionOutputDir, QStringLiteral("a directory"), &m_strOutputDir, pError)
        && OptionValue::readInteger(parser, OptionCameras, 1, MaxCameras, &m_nCameras, pError);
}

int CDemoCommand::run(const QString& modulePath)
{
    // Has to come before the first line is printed, or with --json a result line would land on
    // stdout beside the document.
    CConsole::setDocumentMode(m_bJson);
    // Tried before a camera starts, so an unusable directory fails at once and not after all the
    // runs. One path is enough to test the directory, since the cameras' files share it and differ
    // only in the serial.
    QString error = CFrameWriter::checkWritable(imagePath(serialOf(0)));
    if (!error.isEmpty())
        return fail(error);
    // Must precede startCameras(), which needs the 127.0.0.x addresses to be there already.
    enterNetwork();
    // Declared before the module, so it is destroyed after it: the simulated cameras are still
    // there while the module is torn down.
    Cameras cameras;
    if (!startCameras(&cameras, &error))
        return fail(error);
    CCameraModule module;
    if (!module.load(modulePath, &error))
        return fail(error);
    CConsole::line(QStringLiteral("loaded %1").arg(module.path()));
    QStringList names;
    const bool bListed = listDevices(module, cameras, &names);
    QJsonArray summaries;
    // Runs even when the listing failed or lacked a camera, so the summary still tells how each
    // camera did; the exit code needs both results to be true.
    const bool bDriven = driveAll(module, cameras, &summaries);
    if (m_bJson)
        CJsonReport::print(name(), QJsonObject{{QStringLiteral("ok"), bListed && bDriven},
                                               {QStringLiteral("devices"), CJsonReport::strings(names)},
                                               {QStringLiteral("cameras"), summaries}});
    return bListed && bDriven ? Exit_Success : Exit_Failure;
}

// With --json the failure is told twice, as the document and as the error line on stderr. The
// returned code is Exit_Failure in both cases.
int CDemoCommand::fail(const QString& error) const
{
    if (m_bJson)
        CJsonReport::printFailure(name(), error);
    return ReportFailure(error);
}

QStringList CDemoCommand::addresses() const
{
    QStringList list;
    for (int i = 0; i < m_nCameras; ++i)
        list << QStringLiteral("127.0.0.%1").arg(i + 2);
    return list;
}

// Joined to the directory as the user typed it, as grab names its files; without
// --output-dir, the bare name in the current directory.
QString CDemoCommand::imagePath(const QString& serial) const
{
    const QString name = QStringLiteral("vxcam-demo-%1.png").arg(serial);
    if (m_strOutputDir.isEmpty())
        return name;
    // Adds a slash only where the user typed none: both "out" and "out/" give
    // out/vxcam-demo-VXDEMO1.png.
    return m_strOutputDir.endsWith(QLatin1Char('/')) ? m_strOutputDir + name : m_strOutputDir + QLatin1Char('/') + name;
}

// Without a namespace of its own the demo still runs where the machine's loopback already
// carries the addresses.
void CDemoCommand::enterNetwork() const
{
    // A failure here is reported but does not stop the demo; if the addresses are really missing,
    // startCameras() finds out and fails.
    QString error;
    if (CPrivateNetwork::enter(addresses(), &error))
        CConsole::line(QStringLiteral("private loopback network with %1").arg(addresses().join(QStringLiteral(", "))));
    else
        CConsole::line(QStringLiteral("no private network (%1); using the machine's loopback").arg(error));
}

bool CDemoCommand::startCameras(Cameras* pCameras, QString* pError) const
{
    const QStringList list = addresses();
    for (int i = 0; i < list.size(); ++i) {
        // Position i ties address, serial and camera together, and driveAll() relies on the same
        // order. A camera that did not start stays in the list too, and is destroyed with the
        // others when run() returns.
        pCameras->push_back(std::make_unique<CSimulatedCamera>(list.at(i), serialOf(i)));
        CSimulatedCamera& camera = *pCameras->back();
        if (!camera.isRunning()) {
            *pError = QStringLiteral("the simulated camera on %1 did not start: no interface carries that address")
                          .arg(camera.address());
            return false;
        }
        // 200 triggers a second make a period of 5 ms.
        camera.setTriggerFrequency(TriggerFrequencyHz);
        CConsole::line(QStringLiteral("simulated camera %1 on %2 (%3x%4)")
                           .arg(camera.deviceId(), camera.address())
                           .arg(camera.width())
                           .arg(camera.height()));
    }
    return true;
}

bool CDemoCommand::listDevices(CCameraModule& module, const Cameras& cameras, QStringList* pNames) const
{
    QString error;
    QList<QString>& names = *pNames;
    if (!module.listDevices(&names, &error)) {
        CConsole::error(error);
        return false;
    }
    CConsole::line(QStringLiteral("list: %1 %2").arg(names.size()).arg(names.size() == 1 ? QStringLiteral("device")
                                                                                       : QStringLiteral("devices")));
    for (const QString& name : names)
        CConsole::line(QStringLiteral("  ") + name);
    // Goes through all the cameras instead of stopping at the first gap, so each missing one gets
    // its own error line. Devices in the list that are not the demo's are no error.
    bool bAll = true;
    for (const auto& camera : cameras) {
        if (names.contains(camera->deviceId()))
            continue;
        CConsole::error(QStringLiteral("the list lacks %1").arg(camera->deviceId()));
        bAll = false;
    }
    return bAll;
}

bool CDemoCommand::driveAll(CCameraModule& module, const Cameras& cameras, QJsonArray* pSummaries) const
{
    // Each road keeps a reference to this object, so it has to live until the threads have been
    // waited for.
    const CLibraryExtras extras(module.path());
    // Held by pointer, so a road stays at the same address while the vector grows; the threads
    // already running use that address.
    std::vector<std::unique_ptr<CDemoRoad>> roads;
    std::vector<std::unique_ptr<QThread>> threads;
    for (const auto& camera : cameras) {
        roads.push_back(std::make_unique<CDemoRoad>(module, extras, camera->deviceId(), imagePath(camera->serial())));
        CDemoRoad* pRoad = roads.back().get();
        threads.emplace_back(QThread::create([pRoad] { pRoad->travel(); }));
        threads.back()->start();
    }
    // The outcomes are written by the threads without a lock. Waiting for all of them first is
    // what makes reading the outcomes below sound, and it keeps the summary from mixing with the
    // cameras' own lines.
    for (const auto& thread : threads)
        thread->wait();
    CConsole::line(QStringLiteral("summary:"));
    bool bAll = true;
    for (size_t i = 0; i < roads.size(); ++i) {
        printOutcome(cameras[i]->deviceId(), roads[i]->outcome());
        pSummaries->append(summaryObject(cameras[i]->deviceId(), roads[i]->outcome()));
        // One failed camera makes the whole demo fail, but the loop goes on so the others are
        // still printed and added to the JSON.
        bAll = bAll && roads[i]->outcome().bOk;
    }
    return bAll;
}
