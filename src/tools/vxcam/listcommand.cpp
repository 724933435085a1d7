// SPDX-License-Identifier: LGPL-2.1-or-later
// CListCommand: the module's device list, printed as it comes, each device described by the grabber library.
#include "listcommand.h"

#include "cameramodule.h"
#include "console.h"
#include "deviceinfo.h"
#include "exitcode.h"
#include "jsonreport.h"
#include "libraryextras.h"

QString CListCommand::summary() const
{
    return QStringLiteral("List the devices the module sees, with vendor, model and address.");
}

void CListCommand::declareOptions(QCommandLineParser& parser) const
{
    parser.addOption(CJsonReport::option());
}

bool CListCommand::readOptions(const QCommandLineParser& parser, QString*)
{
    // No value can be bad here, so the error pointer stays unused. run() relies on the flag stored
    // by this call.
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
    // Asked after the module's list, whose discovery the library's answers are of.
    const CLibraryExtras extras(module.path());
    const QList<CDeviceInfo::Device> devices = extras.devices();
    if (m_bJson) {
        QJsonValue details = QJsonValue::Null;
        if (extras.offersDeviceInfo()) {
            QJsonArray array;
            for (const QString& deviceName : names)
                array.append(CJsonReport::device(CDeviceInfo::named(devices, deviceName)));
            details = array;
        }
        CJsonReport::print(name(), QJsonObject{{QStringLiteral("devices"), CJsonReport::strings(names)},
                                               {QStringLiteral("deviceInfo"), details}});
    } else {
        for (const QString& deviceName : names) {
            CConsole::line(deviceName);
            if (extras.offersDeviceInfo())
                CConsole::line(QStringLiteral("  ") + CDeviceInfo::describe(CDeviceInfo::named(devices, deviceName)));
        }
    }
    if (names.isEmpty())
        CConsole::error(QStringLiteral("no devices found"));
    return Exit_Success;
}
