// SPDX-License-Identifier: LGPL-2.1-or-later
// CFeatureSettings: the features a user sets by name (`set`, `--set`), written in order and put back as found.
#include "featuresettings.h"

#include "exitcode.h"
#include "featuretext.h"

#include <algorithm>

bool CFeatureSettings::parse(const QString& text, Assignment* pAssignment, QString* pError)
{
    const int nEquals = text.indexOf(QLatin1Char('='));
    pAssignment->strFeature = nEquals < 0 ? text : text.left(nEquals);
    pAssignment->strValue = nEquals < 0 ? QString() : text.mid(nEquals + 1);
    if (pAssignment->strFeature.isEmpty() || (nEquals >= 0 && pAssignment->strValue.isEmpty())) {
        *pError = QStringLiteral("'%1' is not FEATURE=VALUE").arg(text);
        return false;
    }
    return true;
}

CFeatureSettings::CFeatureSettings(const QList<Assignment>& assignments)
    : m_lstAssignments(assignments)
{
}

bool CFeatureSettings::apply(const CLibraryExtras& extras, const QString& deviceName, QString* pError, int* pExitCode)
{
    m_lstFound.clear();
    return write(extras, deviceName, true, pError, pExitCode);
}

bool CFeatureSettings::reapply(const CLibraryExtras& extras, const QString& deviceName, QString* pError, int* pExitCode)
{
    return write(extras, deviceName, false, pError, pExitCode);
}

bool CFeatureSettings::write(const CLibraryExtras& extras, const QString& deviceName, bool bKeepFound, QString* pError,
                             int* pExitCode)
{
    if (!extras.offersFeatures()) {
        *pError = QStringLiteral("the grabber library beside the module sets no features");
        *pExitCode = Exit_Failure;
        return false;
    }
    for (const Assignment& assignment : m_lstAssignments) {
        TIS_FeatureInfo before {};
        const bool bKnown = extras.findFeature(deviceName, assignment.strFeature, &before);
        const int nAnswer = bKnown ? extras.setFeature(deviceName, assignment.strFeature, assignment.strValue)
                                   : static_cast<int>(TIS_FEATURE_UNKNOWN);
        if (nAnswer != TIS_FEATURE_SET) {
            *pError = CFeatureText::refusal(assignment.strFeature, assignment.strValue, nAnswer, before);
            *pExitCode = nAnswer == TIS_FEATURE_REFUSED || nAnswer == TIS_FEATURE_NO_DEVICE ? Exit_Failure : Exit_Usage;
            return false;
        }
        // A command has no value to put back, nor has a feature that could not be read.
        const bool bRestorable = before.nType != TIS_FEATURE_COMMAND && before.szValue[0] != '\0';
        if (bKeepFound && bRestorable)
            m_lstFound << Assignment{assignment.strFeature, QString::fromUtf8(before.szValue)};
    }
    return true;
}

QStringList CFeatureSettings::restore(const CLibraryExtras& extras, const QString& deviceName)
{
    QStringList problems;
    std::reverse(m_lstFound.begin(), m_lstFound.end());
    for (const Assignment& found : m_lstFound) {
        const int nAnswer = extras.setFeature(deviceName, found.strFeature, found.strValue);
        if (nAnswer == TIS_FEATURE_SET)
            continue;
        TIS_FeatureInfo info {};
        extras.findFeature(deviceName, found.strFeature, &info);
        problems << QStringLiteral("%1 not put back as found: %2")
                        .arg(found.strFeature, CFeatureText::refusal(found.strFeature, found.strValue, nAnswer, info));
    }
    m_lstFound.clear();
    return problems;
}
