// CListCommand: a camera object that is never opened asks the module for the device list.
#include "listcommand.h"

#include "cameramodule.h"
#include "console.h"
#include "exitcode.h"

QString CListCommand::summary() const
{
    return QStringLiteral("List the unique names of the devices the module sees.");
}

void CListCommand::declareOptions(QCommandLineParser&) const
{
}

bool CListCommand::readOptions(const QCommandLineParser&, QString*)
{
    return true;
}

int CListCommand::run(const QString& modulePath)
{
    CCameraModule module;
    QString error;
    if (!module.load(modulePath, &error)) {
        CConsole::error(error);
        return Exit_Failure;
    }
    CameraParam param;
    ICameraObject* pCamera = module.create(&param, nullptr, &error);
    if (pCamera == nullptr) {
        CConsole::error(error);
        return Exit_Failure;
    }
    const QList<QString> names = pCamera->IGetCameraList();
    module.destroy(pCamera);
    for (const QString& name : names)
        CConsole::line(name);
    if (names.isEmpty())
        CConsole::error(QStringLiteral("no devices found"));
    return Exit_Success;
}
