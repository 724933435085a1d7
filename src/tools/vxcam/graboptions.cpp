// CGrabOptions: names, defaults and the rules between the options.
#include "graboptions.h"

#include "framewriter.h"
#include "jsonreport.h"
#include "optionvalue.h"

#include <limits>

namespace {

const QString OptionDevice = QStringLiteral("device");
const QString OptionMode = QStringLiteral("mode");
const QString OptionFrames = QStringLiteral("frames");
const QString OptionLimit = QStringLiteral("limit");
const QString OptionExposure = QStringLiteral("exposure");
const QString OptionGain = QStringLiteral("gain");
const QString OptionFormat = QStringLiteral("format");
const QString OptionSnapInterval = QStringLiteral("snap-interval");
const QString OptionSeconds = QStringLiteral("seconds");
const QString OptionSave = QStringLiteral("save");
const QString OptionSaveEvery = QStringLiteral("save-every");
const QString OptionReconnect = QStringLiteral("reconnect");

constexpr qint64 Int32Max = std::numeric_limits<int32_t>::max();

} // namespace

void CGrabOptions::declare(QCommandLineParser& parser)
{
    parser.addOptions({
        {OptionDevice, QStringLiteral("The device's unique name, as `vxcam list` shows it."), QStringLiteral("name")},
        {OptionMode, QStringLiteral("1 software-triggered, 2 free-running (default), 3 free-running with --limit."),
         QStringLiteral("1|2|3")},
        {OptionFrames, QStringLiteral("End after this many frames; 0 for no count (default 10, none with --seconds)."),
         QStringLiteral("n")},
        {OptionLimit, QStringLiteral("Mode 3: snaps are refused once the frame number reaches n."), QStringLiteral("n")},
        {OptionExposure, QStringLiteral("Exposure in microseconds; 0 hands it to the camera's automatic control "
                                        "(default 0)."),
         QStringLiteral("us")},
        {OptionGain, QStringLiteral("Gain in the camera's own units; 0 hands it to the camera's automatic control "
                                    "(default 0)."),
         QStringLiteral("value")},
        {OptionFormat, QStringLiteral("Image format: GRAY8 (default), RGB24, RGB32, GRAY16 (arrives as 8-bit gray), ..."), QStringLiteral("name")},
        {OptionSnapInterval, QStringLiteral("Modes 1 and 3: milliseconds between snaps (default 100)."),
         QStringLiteral("ms")},
        {OptionSeconds, QStringLiteral("End after this many seconds (default: no time limit)."), QStringLiteral("s")},
        {OptionSave, QStringLiteral("Write the last frame to this .png, .pgm or .ppm file."), QStringLiteral("file")},
        {OptionSaveEvery, QStringLiteral("Also write every k-th frame, numbered, next to --save."), QStringLiteral("k")},
        {OptionReconnect, QStringLiteral("On device loss close, wait for the device to come back, open it with the "
                                         "same settings and go on.")},
    });
    parser.addOption(CJsonReport::option());
}

bool CGrabOptions::read(const QCommandLineParser& parser, QString* pError)
{
    camera.strDeviceName = parser.value(OptionDevice);
    strSavePath = parser.value(OptionSave);
    bReconnect = parser.isSet(OptionReconnect);
    bJson = CJsonReport::isRequested(parser);
    if (!readNumbers(parser, pError))
        return false;
    if (!OptionValue::readImageFormat(parser, OptionFormat, &camera.nImageFormat, pError))
        return false;
    return checkCombination(parser, pError);
}

bool CGrabOptions::readNumbers(const QCommandLineParser& parser, QString* pError)
{
    qint64 nMode = TriggerMode_FreeRun;
    qint64 nLimit = 0;
    qint64 nExposure = 0;
    qint64 nGain = 0;
    plan.nFrames = parser.isSet(OptionSeconds) ? 0 : DefaultFrames;
    const bool bOk = OptionValue::readInteger(parser, OptionMode, 1, 3, &nMode, pError)
        && OptionValue::readInteger(parser, OptionFrames, 0, std::numeric_limits<qint64>::max(), &plan.nFrames, pError)
        && OptionValue::readInteger(parser, OptionLimit, 0, std::numeric_limits<uint32_t>::max(), &nLimit, pError)
        && OptionValue::readInteger(parser, OptionExposure, 0, Int32Max, &nExposure, pError)
        && OptionValue::readInteger(parser, OptionGain, 0, Int32Max, &nGain, pError)
        && OptionValue::readInteger(parser, OptionSnapInterval, 1, Int32Max, &plan.nSnapIntervalMs, pError)
        && OptionValue::readMilliseconds(parser, OptionSeconds, &plan.nDurationMs, pError)
        && OptionValue::readInteger(parser, OptionSaveEvery, 1, Int32Max, &nSaveEvery, pError);
    plan.nMode = static_cast<int32_t>(nMode);
    plan.nFrameLimit = static_cast<uint32_t>(nLimit);
    camera.nExposure = static_cast<int32_t>(nExposure);
    camera.nGain = static_cast<int32_t>(nGain);
    return bOk;
}

bool CGrabOptions::checkCombination(const QCommandLineParser& parser, QString* pError) const
{
    if (camera.strDeviceName.isEmpty())
        *pError = QStringLiteral("grab needs --device NAME");
    else if (plan.nMode == TriggerMode_FreeRunLimited && !parser.isSet(OptionLimit))
        *pError = QStringLiteral("--mode 3 needs --limit N");
    else if (plan.nMode != TriggerMode_FreeRunLimited && parser.isSet(OptionLimit))
        *pError = QStringLiteral("--limit applies to --mode 3 only");
    else if (parser.isSet(OptionSaveEvery) && strSavePath.isEmpty())
        *pError = QStringLiteral("--save-every needs --save FILE");
    else if (!strSavePath.isEmpty() && !CFrameWriter::checkSuffix(strSavePath).isEmpty())
        *pError = CFrameWriter::checkSuffix(strSavePath);
    else
        return true;
    return false;
}
