// SPDX-License-Identifier: LGPL-2.1-or-later
// CGrabOptions: names, defaults and the rules between the options.
#include "graboptions.h"

#include "cameraoptions.h"
#include "framewriter.h"
#include "jsonreport.h"
#include "optionvalue.h"

#include <limits>

namespace {

// Registers the grab's options with the Qt parser, then turns the parsed command line into camera
// settings, a run plan and the choices for saving, reconnecting and JSON. Reading goes from single
// values to the rules between them, with the combination check last because it tests fields that
// the earlier steps filled. The first step that fails ends the reading with false, which can leave
// the object partly filled.
const QString OptionFrames = QStringLiteral("frames");
const QString OptionSnapInterval = QStringLiteral("snap-interval");
const QString OptionSeconds = QStringLiteral("seconds");
const QString OptionSave = QStringLiteral("save");
const QString OptionSaveEvery = QStringLiteral("save-every");
const QString OptionReconnect = QStringLiteral("reconnect");

// Caps --snap-interval and --save-every at 2147483647, although nSaveEvery itself is a qint64.
constexpr qint64 Int32Max = std::numeric_limits<int32_t>::max();

} // namespace

void CGrabOptions::declare(QCommandLineParser& parser)
{
    CameraOptions::declare(parser,
                           QStringLiteral("1 software-triggered, 2 free-running (default), 3 free-running with --limit."));
    parser.addOptions({
        {OptionFrames, QStringLiteral("End after n frames; 0 for no count, so that --seconds or Ctrl-C ends the grab "
                                      "(default 10, or no count with --seconds)."),
         QStringLiteral("n")},
        {OptionSnapInterval, QStringLiteral("Modes 1 and 3: milliseconds between snaps (default 100)."),
         QStringLiteral("ms")},
        {OptionSeconds, QStringLiteral("End after s seconds, decimals allowed, at least 0.001 (default: no time "
                                       "limit)."),
         QStringLiteral("s")},
        {OptionSave, QStringLiteral("Write the last frame to this .png, .pgm or .ppm file."), QStringLiteral("file")},
        {OptionSaveEvery, QStringLiteral("Also write every k-th frame beside --save, as FILE-NNNNNN.ext with its frame "
                                         "number."),
         QStringLiteral("k")},
        {OptionReconnect, QStringLiteral("On device loss close, wait for the device to come back, open it with the "
                                         "same settings and go on.")},
    });
    parser.addOption(CJsonReport::option());
}

bool CGrabOptions::read(const QCommandLineParser& parser, QString* pError)
{
    if (!OptionValue::readText(parser, OptionSave, QStringLiteral("a file name"), &strSavePath, pError))
        return false;
    bReconnect = parser.isSet(OptionReconnect);
    bJson = CJsonReport::isRequested(parser);
    CameraOptions::Run run;
    if (!CameraOptions::read(parser, &camera, &run, pError) || !readNumbers(parser, pError))
        return false;
    plan.nMode = run.nMode;
    plan.nFrameLimit = run.nFrameLimit;
    features = run.features;
    bKeepFeatures = run.bKeepFeatures;
    return checkCombination(parser, pError);
}

bool CGrabOptions::readNumbers(const QCommandLineParser& parser, QString* pError)
{
    // Set before readInteger(), so that an explicit --frames replaces it. With --seconds 5 alone
    // the plan holds 0, no count; with neither option it holds 10.
    plan.nFrames = parser.isSet(OptionSeconds) ? 0 : DefaultFrames;
    return OptionValue::readInteger(parser, OptionFrames, 0, std::numeric_limits<qint64>::max(), &plan.nFrames, pError)
        && OptionValue::readInteger(parser, OptionSnapInterval, 1, Int32Max, &plan.nSnapIntervalMs, pError)
        && OptionValue::readMilliseconds(parser, OptionSeconds, &plan.nDurationMs, pError)
        && OptionValue::readInteger(parser, OptionSaveEvery, 1, Int32Max, &nSaveEvery, pError);
}

bool CGrabOptions::checkCombination(const QCommandLineParser& parser, QString* pError) const
{
    if (camera.strDeviceName.isEmpty())
        *pError = QStringLiteral("grab needs --device NAME");
    else if (!CameraOptions::checkLimit(parser, plan.nMode).isEmpty())
        *pError = CameraOptions::checkLimit(parser, plan.nMode);
    else if (parser.isSet(OptionSnapInterval) && plan.nMode == TriggerMode_FreeRun)
        *pError = QStringLiteral("--snap-interval applies to --mode 1 and 3 only");
    else if (parser.isSet(OptionSaveEvery) && strSavePath.isEmpty())
        *pError = QStringLiteral("--save-every needs --save FILE");
    else if (!strSavePath.isEmpty() && !CFrameWriter::checkSuffix(strSavePath).isEmpty())
        *pError = CFrameWriter::checkSuffix(strSavePath);
    else
        return true;
    return false;
}
