// CListCommand: the module's device list, printed as it comes.
#include "listcommand.h"

#include "cameramodule.h"
#include "console.h"
#include "exitcode.h"
#include "jsonreport.h"

QString CListCommand::summary() const
{
    return QStringLiteral("List the unique names of the devices the module sees.");
}

void CListCommand::declareOptions(QCommandLineParser& parser) const
{
    parser.addOption(CJsonReport::option());
}

bool CListCommand::readOptions(const QCommandLineParser& parser, QString*)
{
    m_bJson = CJsonReport::isRequested(parser);
    return true;
}

int CListCommand::run(const QString& modulePath)
{
    CConsole::setDocumentMode(m_bJson);
    CCameraModule module;
    QString error;
    QList<QString> names;
    if (!module.load(modulePath, &error) || !module.listDevices(&names, &error)) {
        if (m_bJson)
            CJsonReport::printFailure(name(), error);
        return ReportFailure(error);
    }
    if (m_bJson) {
        CJsonReport::print(name(), QJsonObject{{QStringLiteral("devices"), CJsonReport::strings(names)}});
    } else {
        for (const QString& deviceName : names)
            CConsole::line(deviceName);
    }
    if (names.isEmpty())
        CConsole::error(QStringLiteral("no devices found"));
    return Exit_Success;
}
