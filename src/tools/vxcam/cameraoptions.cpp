// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraOptions: names, defaults, units and value ranges of the camera options.
#include "cameraoptions.h"

#include "optionvalue.h"

#include <limits>

namespace {

const QString OptionDevice = QStringLiteral("device");
const QString OptionMode = QStringLiteral("mode");
const QString OptionLimit = QStringLiteral("limit");
const QString OptionExposure = QStringLiteral("exposure");
const QString OptionGain = QStringLiteral("gain");
const QString OptionFormat = QStringLiteral("format");
const QString OptionKeep = QStringLiteral("keep");

// Upper bound for exposure and gain, which end up in int32_t fields; a larger value is a usage
// error instead of being cut by the cast.
constexpr qint64 Int32Max = std::numeric_limits<int32_t>::max();

} // namespace

namespace CameraOptions {

const QString OptionSet = QStringLiteral("set");

void declare(QCommandLineParser& parser, const QString& modeHelp)
{
    parser.addOptions({
        {OptionDevice, QStringLiteral("The device's unique name, as `vxcam list` shows it."), QStringLiteral("name")},
        {OptionMode, modeHelp, QStringLiteral("1|2|3")},
        {OptionLimit, QStringLiteral("Mode 3, and required there: snaps are refused once the frame number reaches n "
                                     "(at least 1)."),
         QStringLiteral("n")},
        {OptionExposure, QStringLiteral("Exposure in microseconds; 0 hands it to the camera's automatic control "
                                        "(default 0)."),
         QStringLiteral("us")},
        {OptionGain, QStringLiteral("Gain in the camera's own units; 0 hands it to the camera's automatic control "
                                    "(default 0)."),
         QStringLiteral("value")},
        {OptionFormat, QStringLiteral("Image format, as the module names them: GRAY8 (default), RGB24, RGB32 (arrives "
                                      "as 24-bit RGB), GRAY16 (arrives as 8-bit gray), RGB48, BGR24 or BGR32 (these "
                                      "three leave the camera's own format)."),
         QStringLiteral("name")},
        {OptionSet, QStringLiteral("Write the camera's feature after the open, by its GenICam name (repeatable, in "
                                   "order; see `vxcam features`)."),
         QStringLiteral("feature=value")},
        {OptionKeep, QStringLiteral("Leave the features of --set as written; by default they are put back as found "
                                    "at the close.")},
    });
}

bool read(const QCommandLineParser& parser, CHostCamera::Settings* pCamera, Run* pRun, QString* pError)
{
    qint64 nMode = pRun->nMode;
    qint64 nLimit = pRun->nFrameLimit;
    qint64 nExposure = pCamera->nExposure;
    qint64 nGain = pCamera->nGain;
    const bool bOk = OptionValue::readText(parser, OptionDevice, QStringLiteral("a device name"), &pCamera->strDeviceName,
                                           pError)
        && OptionValue::readInteger(parser, OptionMode, 1, 3, &nMode, pError)
        && OptionValue::readInteger(parser, OptionLimit, 1, std::numeric_limits<uint32_t>::max(), &nLimit, pError)
        && OptionValue::readInteger(parser, OptionExposure, 0, Int32Max, &nExposure, pError)
        && OptionValue::readInteger(parser, OptionGain, 0, Int32Max, &nGain, pError)
        && OptionValue::readImageFormat(parser, OptionFormat, &pCamera->nImageFormat, pError);
    pRun->nMode = static_cast<int32_t>(nMode);
    pRun->nFrameLimit = static_cast<uint32_t>(nLimit);
    pCamera->nExposure = static_cast<int32_t>(nExposure);
    pCamera->nGain = static_cast<int32_t>(nGain);
    pRun->bKeepFeatures = parser.isSet(OptionKeep);
    for (const QString& text : parser.values(OptionSet)) {
        CFeatureSettings::Assignment assignment;
        if (!CFeatureSettings::parse(text, &assignment, pError))
            return false;
        pRun->features << assignment;
    }
    if (bOk && pRun->bKeepFeatures && pRun->features.isEmpty()) {
        *pError = QStringLiteral("--keep applies to --set only");
        return false;
    }
    return bOk;
}

QString checkLimit(const QCommandLineParser& parser, int32_t nMode)
{
    if (nMode == TriggerMode_FreeRunLimited && !parser.isSet(OptionLimit))
        return QStringLiteral("--mode 3 needs --limit N");
    if (nMode != TriggerMode_FreeRunLimited && parser.isSet(OptionLimit))
        return QStringLiteral("--limit applies to --mode 3 only");

    return QString();
}

bool isDeviceSet(const QCommandLineParser& parser)
{
    return parser.isSet(OptionDevice);
}

} // namespace CameraOptions
