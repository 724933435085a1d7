// SPDX-License-Identifier: LGPL-2.1-or-later
// The feature commands: `vxcam features`, `get` and `set`, on a device the tool opens in the grabber library for them.
#include "featurecommands.h"

#include "cameramodule.h"
#include "console.h"
#include "exitcode.h"
#include "featuretext.h"
#include "jsonreport.h"
#include "librarydevice.h"
#include "optionvalue.h"

namespace {

const QString OptionDevice = QStringLiteral("device");

} // namespace

void CFeatureCommand::declareOptions(QCommandLineParser& parser) const
{
    parser.addOption({OptionDevice, QStringLiteral("The device's unique name, as `vxcam list` shows it."), QStringLiteral("name")});
    parser.addOption(CJsonReport::option());
    if (argumentName() != nullptr)
        parser.addPositionalArgument(QString::fromLatin1(argumentName()), QString());
}

bool CFeatureCommand::readOptions(const QCommandLineParser& parser, QString* pError)
{
    m_bJson = CJsonReport::isRequested(parser);
    if (!OptionValue::readText(parser, OptionDevice, QStringLiteral("a device name"), &m_strDevice, pError))
        return false;
    if (m_strDevice.isEmpty()) {
        *pError = QStringLiteral("%1 needs --device NAME").arg(name());
        return false;
    }
    const QStringList arguments = parser.positionalArguments().mid(1);
    if (argumentName() != nullptr && arguments.isEmpty()) {
        *pError = QStringLiteral("%1 needs at least one %2").arg(name(), QString::fromLatin1(argumentName()));
        return false;
    }
    return readArguments(arguments, pError);
}

int CFeatureCommand::run(const QString& modulePath)
{
    CConsole::setDocumentMode(m_bJson);
    CCameraModule module;
    QString error;
    if (!module.load(modulePath, &error))
        return fail(error, Exit_Failure);
    CLibraryDevice device(module.path());
    if (!device.open(m_strDevice, &error))
        return fail(error, Exit_Failure);
    const CLibraryExtras extras(module.path());
    if (!extras.offersFeatures())
        return fail(QStringLiteral("the grabber library beside the module tells no features"), Exit_Failure);
    QJsonArray features;
    int nExitCode = Exit_Success;
    if (!work(extras, &features, &error, &nExitCode))
        return fail(error, nExitCode);
    if (m_bJson)
        CJsonReport::print(name(), QJsonObject{{QStringLiteral("device"), m_strDevice}, {QStringLiteral("features"), features}});
    return Exit_Success;
}

int CFeatureCommand::fail(const QString& error, int nExitCode)
{
    if (m_bJson)
        CJsonReport::printFailure(name(), error);
    CConsole::error(error);
    return nExitCode;
}

void CFeatureCommand::show(const TIS_FeatureInfo& info)
{
    CConsole::line(CFeatureText::line(info));
}

bool CFeatureCommand::report(const CLibraryExtras& extras, const QString& feature, QJsonArray* pFeatures, QString* pError,
                             int* pExitCode)
{
    TIS_FeatureInfo info {};
    if (!extras.findFeature(m_strDevice, feature, &info)) {
        *pError = CFeatureText::refusal(feature, QString(), TIS_FEATURE_UNKNOWN, info);
        *pExitCode = Exit_Usage;
        return false;
    }
    if (m_bJson)
        pFeatures->append(CFeatureText::json(info));
    else
        show(info);
    return true;
}

QString CFeaturesCommand::summary() const
{
    return QStringLiteral("List the camera's features: value, type, access, range, entries.");
}

bool CFeaturesCommand::work(const CLibraryExtras& extras, QJsonArray* pFeatures, QString* pError, int* pExitCode)
{
    const int nCount = extras.featureCount(m_strDevice);
    if (nCount < 0) {
        *pError = QStringLiteral("the grabber library lists no features of %1").arg(m_strDevice);
        *pExitCode = Exit_Failure;
        return false;
    }
    for (int i = 0; i < nCount; ++i) {
        TIS_FeatureInfo info {};
        // Features the camera does not implement are the description's, not the camera's.
        if (!extras.feature(m_strDevice, i, &info) || info.nNow == TIS_FEATURE_NOW_NOT_IMPLEMENTED)
            continue;
        if (m_bJson)
            pFeatures->append(CFeatureText::json(info));
        else
            show(info);
    }
    return true;
}

void CFeaturesCommand::show(const TIS_FeatureInfo& info)
{
    const QString category = QString::fromUtf8(info.szCategory);
    if (category != m_strCategory)
        CConsole::line(category);
    m_strCategory = category;
    CConsole::line(QStringLiteral("  ") + CFeatureText::line(info));
}

QString CGetCommand::summary() const
{
    return QStringLiteral("Read one or more features of the camera by name.");
}

bool CGetCommand::readArguments(const QStringList& arguments, QString*)
{
    m_lstFeatures = arguments;
    return true;
}

bool CGetCommand::work(const CLibraryExtras& extras, QJsonArray* pFeatures, QString* pError, int* pExitCode)
{
    for (const QString& feature : m_lstFeatures) {
        if (!report(extras, feature, pFeatures, pError, pExitCode))
            return false;
    }
    return true;
}

QString CSetCommand::summary() const
{
    return QStringLiteral("Write one or more features of the camera by name; they stay so.");
}

bool CSetCommand::readArguments(const QStringList& arguments, QString* pError)
{
    for (const QString& argument : arguments) {
        CFeatureSettings::Assignment assignment;
        if (!CFeatureSettings::parse(argument, &assignment, pError))
            return false;
        m_lstAssignments << assignment;
    }
    return true;
}

// Each value is read back once written: the camera may round it to its own step.
bool CSetCommand::work(const CLibraryExtras& extras, QJsonArray* pFeatures, QString* pError, int* pExitCode)
{
    CFeatureSettings settings(m_lstAssignments);
    if (!settings.apply(extras, m_strDevice, pError, pExitCode))
        return false;
    for (const CFeatureSettings::Assignment& assignment : m_lstAssignments) {
        if (!report(extras, assignment.strFeature, pFeatures, pError, pExitCode))
            return false;
    }
    return true;
}
