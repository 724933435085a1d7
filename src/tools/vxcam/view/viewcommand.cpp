// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewCommand: the road of `view`: the application, the camera, the window, and the way back.
#include "viewcommand.h"

#include "cameramodule.h"
#include "console.h"
#include "devicepicker.h"
#include "exitcode.h"
#include "featuresettings.h"
#include "framewriter.h"
#include "libraryextras.h"
#include "hostcamera.h"
#include "privatenetwork.h"
#include "runreport.h"
#include "pickerscript.h"
#include "simulatedcamera.h"
#include "viewscript.h"
#include "viewwindow.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>

namespace {

// Runs the live view from start to teardown. createApplication comes first: for a demo it enters
// the private network before a Qt application exists and keeps the outcome in a static that
// startDemoCamera reports later. run then checks the display, the save directory and the
// screenshot path before it starts a simulated camera or loads the module. show opens and starts
// the camera, stays in the event loop until the window is done, and takes everything down in
// reverse order.
const QString DemoAddress = QStringLiteral("127.0.0.2");
const QString DemoSerial = QStringLiteral("VXVIEW1");
// Snaps answer within a few milliseconds instead of the fake camera's 40.
constexpr double DemoTriggerFrequencyHz = 200.0;

// What entering the private network came to, before Qt was up to say it.
struct DemoNetwork {
    bool bTried = false;
    bool bEntered = false;
    QString strError;
};

// createApplication is static and has no command object to store into, so the outcome waits here
// until startDemoCamera reads it.
DemoNetwork& demoNetwork()
{
    static DemoNetwork network;
    return network;
}

// Looks at the raw arguments, because this runs before the application object exists. The match is
// exact and the program name in argv[0] is skipped.
bool isDemo(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--demo") == 0)
            return true;
    }
    return false;
}

// A variable that is set but empty counts as unset. QT_QPA_PLATFORM counts as well, so a platform
// such as offscreen works without a display server.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

std::unique_ptr<QCoreApplication> CViewCommand::createApplication(int& argc, char** argv)
{
    if (isDemo(argc, argv)) {
        DemoNetwork& network = demoNetwork();
        network.bTried = true;
        network.bEntered = CPrivateNetwork::enter({DemoAddress}, &network.strError);
    }
    if (hasDisplay())
        return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
}

QString CViewCommand::summary() const
{
    return QStringLiteral("Show a device's live frames in a window, with Snap and Save.");
}

void CViewCommand::declareOptions(QCommandLineParser& parser) const
{
    CViewOptions::declare(parser);
}

bool CViewCommand::readOptions(const QCommandLineParser& parser, QString* pError)
{
    return m_options.read(parser, pError);
}

int CViewCommand::run(const QString& modulePath)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return ReportFailure(QStringLiteral("view needs a display, and DISPLAY is not set"));
    if (!QDir(m_options.strSaveDir).exists())
        return ReportFailure(QStringLiteral("--save-dir %1: no such directory").arg(m_options.strSaveDir));
    QString error;
    for (const QString& path : {m_options.strScreenshotPath, m_options.strLostScreenshotPath, m_options.strPickerScreenshotPath}) {
        error = path.isEmpty() ? QString() : CFrameWriter::checkWritable(path);
        if (!error.isEmpty())
            return ReportFailure(error);
    }
    std::unique_ptr<CSimulatedCamera> pDemoCamera;
    if (m_options.bDemo && !startDemoCamera(&pDemoCamera))
        return Exit_Failure;
    CCameraModule module;
    if (!module.load(modulePath, &error))
        return ReportFailure(error);
    int nExitCode = Exit_Success;
    if (!m_options.bDemo && m_options.camera.strDeviceName.isEmpty() && !pickDevice(module, &nExitCode))
        return nExitCode;
    return show(module);
}

// One camera listed is taken without asking: there is nothing to pick from.
bool CViewCommand::pickDevice(CCameraModule& module, int* pExitCode)
{
    QList<QString> names;
    QString error;
    if (!module.listDevices(&names, &error)) {
        *pExitCode = ReportFailure(error);
        return false;
    }
    if (names.isEmpty()) {
        *pExitCode = ReportFailure(QStringLiteral("no device listed to show (vxcam list shows what the module sees; "
                                                  "vxcam view --demo shows a simulated camera)"));
        return false;
    }
    if (names.size() == 1) {
        m_options.camera.strDeviceName = names.first();
        CConsole::line(QStringLiteral("one device listed, showing it: %1").arg(names.first()));
        return true;
    }
    const QList<CDeviceInfo::Device> described = CLibraryExtras(module.path()).devices();
    QList<CDeviceInfo::Device> devices;
    for (const QString& deviceName : names)
        devices << CDeviceInfo::named(described, deviceName);
    CDevicePicker picker(devices);
    const CPickerScript script(picker, m_options.nPickRow, m_options.strPickerScreenshotPath);
    picker.exec();
    m_options.camera.strDeviceName = picker.picked();
    if (script.failed() || m_options.camera.strDeviceName.isEmpty()) {
        CConsole::line(QStringLiteral("no device picked of the %1 listed").arg(names.size()));
        *pExitCode = script.failed() ? Exit_Failure : Exit_Success;
        return false;
    }
    CConsole::line(QStringLiteral("picked %1 of the %2 listed").arg(m_options.camera.strDeviceName, QString::number(names.size())));
    return true;
}

// The network was entered before Qt came up. Where the system refused it, the camera serves
// on the machine's loopback, as `vxcam demo` does without a namespace, and a camera that
// finds no address there says what would give it one.
bool CViewCommand::startDemoCamera(std::unique_ptr<CSimulatedCamera>* ppCamera)
{
    const DemoNetwork& network = demoNetwork();
    if (network.bEntered)
        CConsole::line(QStringLiteral("private loopback network with %1").arg(DemoAddress));
    else
        CConsole::line(QStringLiteral("no private network (%1); using the machine's loopback")
                           .arg(network.bTried ? network.strError : QStringLiteral("not entered")));
    *ppCamera = std::make_unique<CSimulatedCamera>(DemoAddress, DemoSerial);
    CSimulatedCamera& camera = **ppCamera;
    if (!camera.isRunning()) {
        CConsole::error(QStringLiteral("the simulated camera on %1 did not start: no interface carries that address "
                                       "(as root: ip addr add %1/8 dev lo)")
                            .arg(DemoAddress));
        return false;
    }
    camera.setTriggerFrequency(DemoTriggerFrequencyHz);
    // The id goes where the device name of the camera options is kept, so show() opens a simulated
    // camera and a real one the same way.
    m_options.camera.strDeviceName = camera.deviceId();
    CConsole::line(QStringLiteral("simulated camera %1 on %2 (%3x%4)")
                       .arg(camera.deviceId(), camera.address())
                       .arg(camera.width())
                       .arg(camera.height()));
    return true;
}

int CViewCommand::show(CCameraModule& module)
{
    CHostCamera camera(module, m_options.camera);
    QString error;
    if (!camera.create(&error) || !camera.open(&error))
        return ReportFailure(error);
    // As grab does: written once the module holds the device, before the start (many
    // features lock while the camera acquires), put back after the stop.
    const CLibraryExtras extras(module.path());
    CFeatureSettings features(m_options.features);
    int nExitCode = Exit_Success;
    if (!features.isEmpty() && !features.apply(extras, camera.deviceName(), &error, &nExitCode)) {
        features.restore(extras, camera.deviceName());
        CConsole::error(error);
        return nExitCode;
    }
    camera.observer().setCopies(true, 0);
    if (!camera.start(m_options.nMode, m_options.nFrameLimit, &error))
        return ReportFailure(error);
    CConsole::line(QStringLiteral("showing %1 (%2)")
                       .arg(camera.deviceName(), CRunReport::modeText(m_options.nMode, m_options.nFrameLimit)));
    bool bFailed = false;
    {
        CViewWindow::Setup setup;
        setup.strModulePath = module.path();
        setup.nMode = m_options.nMode;
        setup.nFrameLimit = m_options.nFrameLimit;
        setup.strSaveDir = m_options.strSaveDir;
        setup.nImageFormat = m_options.camera.nImageFormat;
        setup.nExposure = m_options.camera.nExposure;
        setup.nGain = m_options.camera.nGain;
        // As grab does after a return: the camera may have lost what --set wrote.
        setup.reopened = [&](QString* pError) {
            int nCode = Exit_Success;
            return features.isEmpty() || features.reapply(extras, camera.deviceName(), pError, &nCode);
        };
        CViewWindow window(module, camera, setup);
        CViewScript::Steps steps;
        steps.nSnapClicks = m_options.nSnapClicks;
        steps.strScreenshotPath = m_options.strScreenshotPath;
        steps.nScreenshotFrames = m_options.nScreenshotFrames;
        steps.bClickSave = m_options.bClickSave;
        steps.nTypedExposure = m_options.nTypedExposure;
        steps.nTypedGain = m_options.nTypedGain;
        steps.strLostScreenshotPath = m_options.strLostScreenshotPath;
        CViewScript script(window, steps);
        window.resize(m_options.windowSize);
        window.show();
        QApplication::exec();
        CConsole::line(QStringLiteral("closed the window: %1").arg(window.statusText()));
        bFailed = script.failed() || window.hasFailed();
    }
    camera.stop();
    // A device that went away and is not back has nothing to put back.
    if (!m_options.bKeepFeatures && camera.isOpen())
        for (const QString& text : features.restore(extras, camera.deviceName()))
            CConsole::warning(text);
    camera.close();
    CConsole::line(QStringLiteral("stopped and closed %1").arg(camera.deviceName()));
    camera.release();
    CConsole::line(QStringLiteral("deleted %1").arg(camera.deviceName()));
    return bFailed ? Exit_Failure : Exit_Success;
}
