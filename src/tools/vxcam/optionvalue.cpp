// SPDX-License-Identifier: LGPL-2.1-or-later
// OptionValue: strict parsing, so "10x", "-3" or "" never pass for a count.
#include "optionvalue.h"

#include "vxnames.h"

#include <QtCore/QStringList>

#include <cmath>
#include <limits>

namespace {

// Words the accepted range for the error line. A maximum that is the largest value of its type
// counts as no limit: 1 to 2147483647 reads "of at least 1", while 1 to 100 reads "from 1 to 100".
QString rangeText(qint64 nMin, qint64 nMax)
{
    if (nMax == std::numeric_limits<int32_t>::max() || nMax == std::numeric_limits<uint32_t>::max()
        || nMax == std::numeric_limits<qint64>::max())
        return QStringLiteral("of at least %1").arg(nMin);
    return QStringLiteral("from %1 to %2").arg(nMin).arg(nMax);
}

} // namespace

namespace OptionValue {

bool readInteger(const QCommandLineParser& parser, const QString& name, qint64 nMin, qint64 nMax, qint64* pValue,
                 QString* pError)
{
    if (!parser.isSet(name))
        return true;
    const QString text = parser.value(name);
    bool bOk = false;
    // The whole text has to be a number, and one too large for 64 bits clears bOk instead of
    // wrapping round into the range.
    const qint64 nValue = text.toLongLong(&bOk);
    // bOk has to be tested as well as the range, because a failed conversion yields 0, which the
    // range may allow.
    if (!bOk || nValue < nMin || nValue > nMax) {
        *pError = QStringLiteral("--%1 expects a whole number %2, not '%3'").arg(name, rangeText(nMin, nMax), text);
        return false;
    }
    *pValue = nValue;
    return true;
}

// Rounds to the nearest millisecond: "0.0126" becomes 12.6 and is stored as 13. The smallest
// accepted value, 0.001, becomes 1, so a given option never stores 0.
bool readMilliseconds(const QCommandLineParser& parser, const QString& name, qint64* pMs, QString* pError)
{
    if (!parser.isSet(name))
        return true;
    const QString text = parser.value(name);
    bool bOk = false;
    const double dSeconds = text.toDouble(&bOk);
    if (!bOk || !std::isfinite(dSeconds) || dSeconds < 0.001 || dSeconds > 1e9) {
        *pError = QStringLiteral("--%1 expects a number of seconds from 0.001 to 1000000000, not '%2'").arg(name, text);
        return false;
    }
    *pMs = static_cast<qint64>(std::llround(dSeconds * 1000.0));
    return true;
}

bool readText(const QCommandLineParser& parser, const QString& name, const QString& what, QString* pValue,
              QString* pError)
{
    if (!parser.isSet(name))
        return true;
    const QString text = parser.value(name);
    // An option written as "--name=" counts as set but has an empty value, so isSet alone does not
    // catch it.
    if (text.isEmpty()) {
        *pError = QStringLiteral("--%1 expects %2, not an empty text").arg(name, what);
        return false;
    }
    *pValue = text;
    return true;
}

bool readImageFormat(const QCommandLineParser& parser, const QString& name, emVxImageFormat* pFormat, QString* pError)
{
    if (!parser.isSet(name))
        return true;
    const QString text = parser.value(name);
    QStringList names;
    // One pass both looks for the format and collects the names for the error. VxImageFormat_None
    // is skipped, so it can neither be chosen nor be offered in the message.
    for (auto it = g_mapImageFormatName.cbegin(); it != g_mapImageFormatName.cend(); ++it) {
        if (it.key() == VxImageFormat_None)
            continue;
        if (it.value().compare(text, Qt::CaseInsensitive) == 0) {
            *pFormat = it.key();
            return true;
        }
        names << it.value();
    }
    *pError = QStringLiteral("--%1 expects one of %2, not '%3'").arg(name, names.join(QStringLiteral(", ")), text);
    return false;
}

} // namespace OptionValue
