// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewOptions: names, defaults and the rules between the options of the view.
#include "viewoptions.h"

#include "cameraoptions.h"
#include "optionvalue.h"

#include <QtCore/QFileInfo>

#include <limits>

namespace {

const QString OptionDemo = QStringLiteral("demo");
const QString OptionSaveDir = QStringLiteral("save-dir");
const QString OptionScreenshot = QStringLiteral("screenshot");
const QString OptionLostScreenshot = QStringLiteral("lost-screenshot");
const QString OptionPick = QStringLiteral("pick");
const QString OptionPickerScreenshot = QStringLiteral("picker-screenshot");
const QString OptionFrames = QStringLiteral("frames");
const QString OptionClickSnap = QStringLiteral("click-snap");
const QString OptionClickSave = QStringLiteral("click-save");
const QString OptionTypeExposure = QStringLiteral("type-exposure");
const QString OptionTypeGain = QStringLiteral("type-gain");
const QString OptionWindowSize = QStringLiteral("window-size");

// Below this the controls and the picture no longer fit.
constexpr int MinWindowWidth = 320;
constexpr int MinWindowHeight = 240;
constexpr int MaxWindowSide = 16384;

// The numbers are held as qint64 but capped here, so a value typed into a spin box still fits its
// int.
constexpr qint64 Int32Max = std::numeric_limits<int32_t>::max();

// The first picture's path given that does not end in .png; empty when none.
QString firstNotPng(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!path.isEmpty() && QFileInfo(path).suffix().toLower() != QLatin1String("png"))
            return path;
    }
    return QString();
}

} // namespace

void CViewOptions::declare(QCommandLineParser& parser)
{
    CameraOptions::declare(parser, QStringLiteral("1 software-triggered (Snap, or the space key), 2 free-running "
                                                  "(default), 3 free-running with --limit."));
    parser.addOptions({
        {OptionDemo, QStringLiteral("Show a simulated camera that the tool starts itself, as `vxcam demo` does.")},
        {OptionPick, QStringLiteral("Without --device: click the k-th camera in the picker, then Show."), QStringLiteral("k")},
        {OptionPickerScreenshot, QStringLiteral("Without --device: write the picker's picture to this PNG once it shows."),
         QStringLiteral("file")},
        {OptionSaveDir, QStringLiteral("Where Save (or Ctrl+S) writes the frame on screen (default: the current directory)."),
         QStringLiteral("dir")},
        {OptionScreenshot, QStringLiteral("Write the window's picture to this PNG once --frames frames have come, then close."),
         QStringLiteral("file")},
        {OptionLostScreenshot, QStringLiteral("Write the window's picture to this PNG once a lost device is marked; "
                                              "--screenshot then waits for its return."),
         QStringLiteral("file")},
        {OptionFrames, QStringLiteral("With --screenshot: frames to wait for (default %1; in mode 1 the snaps clicked).")
                           .arg(DefaultScreenshotFrames),
         QStringLiteral("n")},
        {OptionClickSnap, QStringLiteral("Mode 1: click Snap k times, each once the frame before has come."),
         QStringLiteral("k")},
        {OptionClickSave, QStringLiteral("With --screenshot: click Save just before the picture is taken.")},
        {OptionTypeExposure, QStringLiteral("Type this exposure (us) into its box once the window shows; 0 ticks \"auto\"."),
         QStringLiteral("us")},
        {OptionTypeGain, QStringLiteral("Type this gain into its box once the window shows; 0 ticks \"auto\"."),
         QStringLiteral("v")},
        {OptionWindowSize, QStringLiteral("The window's size (default %1x%2).").arg(DefaultWidth).arg(DefaultHeight),
         QStringLiteral("wxh")},
    });
}

bool CViewOptions::read(const QCommandLineParser& parser, QString* pError)
{
    bDemo = parser.isSet(OptionDemo);
    bClickSave = parser.isSet(OptionClickSave);
    strSaveDir = parser.isSet(OptionSaveDir) ? parser.value(OptionSaveDir) : QStringLiteral(".");
    strScreenshotPath = parser.value(OptionScreenshot);
    strLostScreenshotPath = parser.value(OptionLostScreenshot);
    strPickerScreenshotPath = parser.value(OptionPickerScreenshot);
    CameraOptions::Run run;
    if (!CameraOptions::read(parser, &camera, &run, pError))
        return false;
    nMode = run.nMode;
    nFrameLimit = run.nFrameLimit;
    features = run.features;
    bKeepFeatures = run.bKeepFeatures;
    if (!readNumbers(parser, pError) || !readWindowSize(parser, pError))
        return false;
    return checkCombination(parser, pError);
}

bool CViewOptions::readNumbers(const QCommandLineParser& parser, QString* pError)
{
    const bool bOk = OptionValue::readInteger(parser, OptionClickSnap, 1, Int32Max, &nSnapClicks, pError)
        && OptionValue::readInteger(parser, OptionFrames, 1, Int32Max, &nScreenshotFrames, pError)
        && OptionValue::readInteger(parser, OptionTypeExposure, 0, Int32Max, &nTypedExposure, pError)
        && OptionValue::readInteger(parser, OptionTypeGain, 0, Int32Max, &nTypedGain, pError)
        && OptionValue::readInteger(parser, OptionPick, 1, Int32Max, &nPickRow, pError);
    if (nMode == TriggerMode_Software && !parser.isSet(OptionFrames))
        nScreenshotFrames = nSnapClicks;
    return bOk;
}

bool CViewOptions::readWindowSize(const QCommandLineParser& parser, QString* pError)
{
    if (!parser.isSet(OptionWindowSize))
        return true;
    const QStringList sides = parser.value(OptionWindowSize).split(QLatin1Char('x'));
    // Both flags stay false unless the text splits into exactly two parts, so "800" and
    // "800x600x2" end in the error below. "800x" fails too, since its empty second part is no
    // number.
    bool bWidth = false;
    bool bHeight = false;
    if (sides.size() == 2)
        windowSize = QSize(sides.at(0).toInt(&bWidth), sides.at(1).toInt(&bHeight));
    // The limits are inclusive: 320x240 passes, while 1024x200 fails on its height.
    if (bWidth && bHeight && windowSize.width() >= MinWindowWidth && windowSize.height() >= MinWindowHeight
        && windowSize.width() <= MaxWindowSide && windowSize.height() <= MaxWindowSide)
        return true;
    *pError = QStringLiteral("--window-size %1: expected WIDTHxHEIGHT, at least %2x%3")
                  .arg(parser.value(OptionWindowSize))
                  .arg(MinWindowWidth)
                  .arg(MinWindowHeight);
    return false;
}

bool CViewOptions::checkCombination(const QCommandLineParser& parser, QString* pError) const
{
    const bool bPicker = !bDemo && !CameraOptions::isDeviceSet(parser);
    if (bDemo && CameraOptions::isDeviceSet(parser))
        *pError = QStringLiteral("view takes --device NAME or --demo, not both");
    else if (!bPicker && (nPickRow > 0 || !strPickerScreenshotPath.isEmpty()))
        *pError = QStringLiteral("--pick and --picker-screenshot go with the picker, without --device and --demo");
    else if (!CameraOptions::checkLimit(parser, nMode).isEmpty())
        *pError = CameraOptions::checkLimit(parser, nMode);
    else if (nSnapClicks > 0 && nMode != TriggerMode_Software)
        *pError = QStringLiteral("--click-snap applies to --mode 1 only");
    else if (strScreenshotPath.isEmpty() && (parser.isSet(OptionFrames) || bClickSave))
        *pError = QStringLiteral("--frames and --click-save go with --screenshot FILE");
    else if (const QString path = firstNotPng({strScreenshotPath, strLostScreenshotPath, strPickerScreenshotPath}); !path.isEmpty())
        *pError = QStringLiteral("%1: the window's picture is saved as .png").arg(path);
    else if (!strScreenshotPath.isEmpty() && nMode == TriggerMode_Software && nScreenshotFrames > nSnapClicks)
        *pError = QStringLiteral("in mode 1 only snaps bring frames: --frames %1 needs --click-snap %1 or more")
                      .arg(nScreenshotFrames);
    else if (!strScreenshotPath.isEmpty() && nScreenshotFrames < 1)
        *pError = QStringLiteral("--screenshot in mode 1 needs --click-snap K");
    else
        return true;
    return false;
}
