// SPDX-License-Identifier: LGPL-2.1-or-later
// OptionValue: reading the values of command-line options: whole numbers in a range, seconds, image formats, names.
#pragma once

#include "vxcameratypes.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>

// Each reader leaves the value alone when the option is not given, and answers false with
// one line naming the option and the bad value otherwise.
namespace OptionValue {

bool readInteger(const QCommandLineParser& parser, const QString& name, qint64 nMin, qint64 nMax, qint64* pValue,
                 QString* pError);
// Given in seconds, decimals allowed, at least a millisecond: 0 would read as "no time limit".
bool readMilliseconds(const QCommandLineParser& parser, const QString& name, qint64* pMs, QString* pError);
// Any text but an empty one; what names it in the error ("a file name").
bool readText(const QCommandLineParser& parser, const QString& name, const QString& what, QString* pValue,
              QString* pError);
bool readImageFormat(const QCommandLineParser& parser, const QString& name, emVxImageFormat* pFormat, QString* pError);

} // namespace OptionValue
