// CDemoCommand: the demo's stages in order, each saying what it does.
#include "democommand.h"

#include "cameramodule.h"
#include "console.h"
#include "demoroad.h"
#include "exitcode.h"
#include "framewriter.h"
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

QString serialOf(int nIndex)
{
    return QStringLiteral("VXDEMO%1").arg(nIndex + 1);
}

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

} // namespace

QString CDemoCommand::summary() const
{
    return QStringLiteral("Show the module at work on simulated GigE Vision cameras started by the tool.");
}

void CDemoCommand::declareOptions(QCommandLineParser& parser) const
{
    parser.addOptions({
        {OptionCameras, QStringLiteral("Number of simulated cameras, streamed at once (default 1, at most %1).").arg(MaxCameras),
         QStringLiteral("n")},
        {OptionOutputDir, QStringLiteral("Where the last frames go (default: the current directory)."), QStringLiteral("dir")},
    });
}

bool CDemoCommand::readOptions(const QCommandLineParser& parser, QString* pError)
{
    m_strOutputDir = parser.isSet(OptionOutputDir) ? parser.value(OptionOutputDir) : QStringLiteral(".");
    return OptionValue::readInteger(parser, OptionCameras, 1, MaxCameras, &m_nCameras, pError);
}

int CDemoCommand::run(const QString& modulePath)
{
    QString error = CFrameWriter::checkWritable(imagePath(serialOf(0)));
    if (!error.isEmpty())
        return ReportFailure(error);
    enterNetwork();
    Cameras cameras;
    if (!startCameras(&cameras))
        return Exit_Failure;
    CCameraModule module;
    if (!module.load(modulePath, &error))
        return ReportFailure(error);
    CConsole::line(QStringLiteral("loaded %1").arg(module.path()));
    const bool bListed = listDevices(module, cameras);
    const bool bDriven = driveAll(module, cameras);
    return bListed && bDriven ? Exit_Success : Exit_Failure;
}

QStringList CDemoCommand::addresses() const
{
    QStringList list;
    for (int i = 0; i < m_nCameras; ++i)
        list << QStringLiteral("127.0.0.%1").arg(i + 2);
    return list;
}

QString CDemoCommand::imagePath(const QString& serial) const
{
    return QDir(m_strOutputDir).absoluteFilePath(QStringLiteral("vxcam-demo-%1.png").arg(serial));
}

// Without a namespace of its own the demo still runs where the machine's loopback already
// carries the addresses.
void CDemoCommand::enterNetwork() const
{
    QString error;
    if (CPrivateNetwork::enter(addresses(), &error))
        CConsole::line(QStringLiteral("private loopback network with %1").arg(addresses().join(QStringLiteral(", "))));
    else
        CConsole::line(QStringLiteral("no private network (%1); using the machine's loopback").arg(error));
}

bool CDemoCommand::startCameras(Cameras* pCameras) const
{
    const QStringList list = addresses();
    for (int i = 0; i < list.size(); ++i) {
        pCameras->push_back(std::make_unique<CSimulatedCamera>(list.at(i), serialOf(i)));
        CSimulatedCamera& camera = *pCameras->back();
        if (!camera.isRunning()) {
            CConsole::error(QStringLiteral("the simulated camera on %1 did not start: no interface carries that address")
                                .arg(camera.address()));
            return false;
        }
        camera.setTriggerFrequency(TriggerFrequencyHz);
        CConsole::line(QStringLiteral("simulated camera %1 on %2 (%3x%4)")
                           .arg(camera.deviceId(), camera.address())
                           .arg(camera.width())
                           .arg(camera.height()));
    }
    return true;
}

bool CDemoCommand::listDevices(CCameraModule& module, const Cameras& cameras) const
{
    QString error;
    QList<QString> names;
    if (!module.listDevices(&names, &error)) {
        CConsole::error(error);
        return false;
    }
    CConsole::line(QStringLiteral("list: %1 %2").arg(names.size()).arg(names.size() == 1 ? QStringLiteral("device")
                                                                                       : QStringLiteral("devices")));
    for (const QString& name : names)
        CConsole::line(QStringLiteral("  ") + name);
    bool bAll = true;
    for (const auto& camera : cameras) {
        if (names.contains(camera->deviceId()))
            continue;
        CConsole::error(QStringLiteral("the list lacks %1").arg(camera->deviceId()));
        bAll = false;
    }
    return bAll;
}

bool CDemoCommand::driveAll(CCameraModule& module, const Cameras& cameras) const
{
    std::vector<std::unique_ptr<CDemoRoad>> roads;
    std::vector<std::unique_ptr<QThread>> threads;
    for (const auto& camera : cameras) {
        roads.push_back(std::make_unique<CDemoRoad>(module, camera->deviceId(), imagePath(camera->serial())));
        CDemoRoad* pRoad = roads.back().get();
        threads.emplace_back(QThread::create([pRoad] { pRoad->travel(); }));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        thread->wait();
    CConsole::line(QStringLiteral("summary:"));
    bool bAll = true;
    for (size_t i = 0; i < roads.size(); ++i) {
        printOutcome(cameras[i]->deviceId(), roads[i]->outcome());
        bAll = bAll && roads[i]->outcome().bOk;
    }
    return bAll;
}
