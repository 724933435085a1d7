// CListCommand: the module's device list, printed as it comes.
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
    QList<QString> names;
    if (!module.load(modulePath, &error) || !module.listDevices(&names, &error))
        return ReportFailure(error);
    for (const QString& name : names)
        CConsole::line(name);
    if (names.isEmpty())
        CConsole::error(QStringLiteral("no devices found"));
    return Exit_Success;
}
