// OptionValue: reading the values of command-line options: whole numbers in a range, seconds, image formats.
#pragma once

#include "vxcameratypes.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>

// Each reader leaves the value alone when the option is not given, and answers false with
// one line naming the option and the bad value otherwise.
namespace OptionValue {

bool readInteger(const QCommandLineParser& parser, const QString& name, qint64 nMin, qint64 nMax, qint64* pValue,
                 QString* pError);
bool readMilliseconds(const QCommandLineParser& parser, const QString& name, qint64* pMs, QString* pError); // given in seconds
bool readImageFormat(const QCommandLineParser& parser, const QString& name, emVxImageFormat* pFormat, QString* pError);

} // namespace OptionValue
