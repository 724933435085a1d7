// SPDX-License-Identifier: LGPL-2.1-or-later
// CFeatureText: a camera's GenICam feature as the tool shows it: a listing line, a JSON object, and why a value was refused.
#include "featuretext.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStringList>

namespace {

// The camera's strings are outside input: taken as UTF-8, never as a format.
QString text(const char* szField)
{
    return QString::fromUtf8(szField);
}

QString number(double dValue)
{
    return QString::number(dValue, 'g', 10);
}

QString range(const TIS_FeatureInfo& info)
{
    const bool bInteger = info.nType == TIS_FEATURE_INTEGER;
    QString result = bInteger ? QStringLiteral("%1..%2").arg(info.nMin).arg(info.nMax)
                              : QStringLiteral("%1..%2").arg(number(info.dMin), number(info.dMax));
    if ((info.nFlags & TIS_FEATURE_HAS_INCREMENT) != 0)
        result += QStringLiteral(" in steps of %1").arg(bInteger ? QString::number(info.nIncrement) : number(info.dIncrement));
    return result;
}

QStringList entries(const TIS_FeatureInfo& info)
{
    return text(info.szEntries).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString valueKind(const TIS_FeatureInfo& info)
{
    switch (info.nType) {
    case TIS_FEATURE_INTEGER: return QStringLiteral("an integer");
    case TIS_FEATURE_FLOAT: return QStringLiteral("a number");
    case TIS_FEATURE_BOOLEAN: return QStringLiteral("true or false");
    case TIS_FEATURE_ENUMERATION: return QStringLiteral("one of its entries");
    default: return QStringLiteral("a value of its kind");
    }
}

} // namespace

namespace CFeatureText {

QString typeName(uint32_t nType)
{
    switch (nType) {
    case TIS_FEATURE_INTEGER: return QStringLiteral("integer");
    case TIS_FEATURE_FLOAT: return QStringLiteral("float");
    case TIS_FEATURE_BOOLEAN: return QStringLiteral("boolean");
    case TIS_FEATURE_ENUMERATION: return QStringLiteral("enumeration");
    case TIS_FEATURE_STRING: return QStringLiteral("string");
    case TIS_FEATURE_COMMAND: return QStringLiteral("command");
    default: return QStringLiteral("other");
    }
}

QString accessName(uint32_t nAccess)
{
    switch (nAccess & (TIS_FEATURE_READABLE | TIS_FEATURE_WRITABLE)) {
    case TIS_FEATURE_READABLE: return QStringLiteral("read-only");
    case TIS_FEATURE_WRITABLE: return QStringLiteral("write-only");
    case TIS_FEATURE_READABLE | TIS_FEATURE_WRITABLE: return QStringLiteral("read-write");
    default: return QStringLiteral("no access");
    }
}

QString whyNotWritable(uint32_t nNow)
{
    switch (nNow) {
    case TIS_FEATURE_NOW_WRITABLE: return QString();
    case TIS_FEATURE_NOW_READ_ONLY: return QStringLiteral("it is read-only");
    case TIS_FEATURE_NOW_LOCKED: return QStringLiteral("another feature locks it now (many lock while the camera acquires)");
    case TIS_FEATURE_NOW_NOT_AVAILABLE: return QStringLiteral("it is not available in the camera's present state");
    case TIS_FEATURE_NOW_NOT_IMPLEMENTED: return QStringLiteral("the camera does not implement it");
    default: return QStringLiteral("the library does not say why");
    }
}

QString allowed(const TIS_FeatureInfo& info)
{
    if (info.nType == TIS_FEATURE_ENUMERATION)
        return entries(info).join(QStringLiteral(", "));
    if ((info.nType == TIS_FEATURE_INTEGER || info.nType == TIS_FEATURE_FLOAT) && (info.nFlags & TIS_FEATURE_HAS_RANGE) != 0)
        return range(info);
    return QString();
}

QString line(const TIS_FeatureInfo& info)
{
    QStringList details{typeName(info.nType), accessName(info.nAccess)};
    const QString allowedText = allowed(info);
    if (!allowedText.isEmpty())
        details << (info.nType == TIS_FEATURE_ENUMERATION ? QStringLiteral("entries ") : QString()) + allowedText;
    if (info.szUnit[0] != '\0')
        details << text(info.szUnit);
    if (info.nNow != TIS_FEATURE_NOW_WRITABLE && info.nNow != TIS_FEATURE_NOW_READ_ONLY)
        details << QStringLiteral("not writable now: ") + whyNotWritable(info.nNow);
    const QString value = info.nType == TIS_FEATURE_COMMAND ? QString() : QStringLiteral(" = ") + text(info.szValue);
    return text(info.szName) + value + QStringLiteral("  (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QJsonObject json(const TIS_FeatureInfo& info)
{
    QJsonObject object{{QStringLiteral("name"), text(info.szName)},
                       {QStringLiteral("category"), text(info.szCategory)},
                       {QStringLiteral("type"), typeName(info.nType)},
                       {QStringLiteral("access"), accessName(info.nAccess)},
                       {QStringLiteral("writableNow"), info.nNow == TIS_FEATURE_NOW_WRITABLE},
                       {QStringLiteral("value"), info.nType == TIS_FEATURE_COMMAND ? QJsonValue() : QJsonValue(text(info.szValue))},
                       {QStringLiteral("unit"), text(info.szUnit)},
                       {QStringLiteral("description"), text(info.szDescription)}};
    if (info.nNow != TIS_FEATURE_NOW_WRITABLE)
        object.insert(QStringLiteral("notWritableBecause"), whyNotWritable(info.nNow));
    const bool bRange = (info.nFlags & TIS_FEATURE_HAS_RANGE) != 0;
    if (bRange && info.nType == TIS_FEATURE_INTEGER) {
        object.insert(QStringLiteral("min"), static_cast<double>(info.nMin));
        object.insert(QStringLiteral("max"), static_cast<double>(info.nMax));
    } else if (bRange && info.nType == TIS_FEATURE_FLOAT) {
        object.insert(QStringLiteral("min"), info.dMin);
        object.insert(QStringLiteral("max"), info.dMax);
    }
    if ((info.nFlags & TIS_FEATURE_HAS_INCREMENT) != 0)
        object.insert(QStringLiteral("increment"),
                      info.nType == TIS_FEATURE_INTEGER ? static_cast<double>(info.nIncrement) : info.dIncrement);
    if (info.nType == TIS_FEATURE_ENUMERATION)
        object.insert(QStringLiteral("entries"), QJsonArray::fromStringList(entries(info)));
    return object;
}

QString refusal(const QString& feature, const QString& value, int nAnswer, const TIS_FeatureInfo& info)
{
    const QString assignment = value.isEmpty() ? feature : QStringLiteral("%1=%2").arg(feature, value);
    switch (nAnswer) {
    case TIS_FEATURE_UNKNOWN:
        return QStringLiteral("the camera has no feature %1 ('vxcam features' lists them)").arg(feature);
    case TIS_FEATURE_NOT_WRITABLE:
        return QStringLiteral("%1 is not writable now: %2").arg(feature, whyNotWritable(info.nNow));
    case TIS_FEATURE_NOT_A_VALUE:
        if (info.nType == TIS_FEATURE_COMMAND)
            return QStringLiteral("%1 is a command and takes no value: set it as '%1'").arg(feature);
        return QStringLiteral("%1: '%2' is not %3").arg(feature, value, valueKind(info))
            + (allowed(info).isEmpty() ? QString() : QStringLiteral(" (%1)").arg(allowed(info)));
    case TIS_FEATURE_OUT_OF_RANGE:
        if (info.nType == TIS_FEATURE_ENUMERATION)
            return QStringLiteral("%1 is refused: the entries available now are %2").arg(assignment, allowed(info));
        return QStringLiteral("%1 is refused: the camera allows %2").arg(assignment, allowed(info));
    case TIS_FEATURE_REFUSED:
        return QStringLiteral("the camera refused %1").arg(assignment);
    default:
        return QStringLiteral("%1 not written: the device is not open or lost").arg(assignment);
    }
}

} // namespace CFeatureText
