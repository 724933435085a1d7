// CViewOptions: names, defaults and the rules between the options of the view.
#include "viewoptions.h"

#include "optionvalue.h"

#include <QtCore/QFileInfo>

#include <limits>

namespace {

// Declares the view's command line and turns the parsed result into checked settings. declare()
// must run on the parser before it parses, and read() afterwards. read() takes the plain values
// first, then the numbers and the image format, and last tests the options against each other,
// because those rules rely on the converted members. The first problem found ends the reading with
// false and a message in *pError, and members set up to then keep their new values. The names are
// shared constants, so that declaring and looking up an option cannot drift apart.
const QString OptionDevice = QStringLiteral("device");
const QString OptionDemo = QStringLiteral("demo");
const QString OptionMode = QStringLiteral("mode");
const QString OptionLimit = QStringLiteral("limit");
const QString OptionExposure = QStringLiteral("exposure");
const QString OptionGain = QStringLiteral("gain");
const QString OptionFormat = QStringLiteral("format");
const QString OptionSaveDir = QStringLiteral("save-dir");
const QString OptionScreenshot = QStringLiteral("screenshot");
const QString OptionFrames = QStringLiteral("frames");
const QString OptionClickSnap = QStringLiteral("click-snap");
const QString OptionClickSave = QStringLiteral("click-save");

// Kept as qint64 like the values it bounds; it is the largest number that survives the casts to
// int32_t in readNumbers().
constexpr qint64 Int32Max = std::numeric_limits<int32_t>::max();

} // namespace

void CViewOptions::declare(QCommandLineParser& parser)
{
    // An entry with a third string takes a value; --demo and --click-save have none and are plain
    // switches, read with isSet().
    parser.addOptions({
        {OptionDevice, QStringLiteral("The device's unique name, as `vxcam list` shows it."), QStringLiteral("name")},
        {OptionDemo, QStringLiteral("Show a simulated camera that the tool starts itself, as `vxcam demo` does.")},
        {OptionMode, QStringLiteral("1 software-triggered (Snap, or the space key), 2 free-running (default), "
                                    "3 free-running with --limit."),
         QStringLiteral("1|2|3")},
        {OptionLimit, QStringLiteral("Mode 3: snaps are refused once the frame number reaches n."), QStringLiteral("n")},
        {OptionExposure, QStringLiteral("Exposure; 0 for automatic (default)."), QStringLiteral("value")},
        {OptionGain, QStringLiteral("Gain; 0 for automatic (default)."), QStringLiteral("value")},
        {OptionFormat, QStringLiteral("Image format: GRAY8 (default), RGB24, RGB32, GRAY16, ..."), QStringLiteral("name")},
        {OptionSaveDir, QStringLiteral("Where Save (or Ctrl+S) writes the frame on screen (default: the current directory)."),
         QStringLiteral("dir")},
        {OptionScreenshot, QStringLiteral("Write the window's picture to this PNG once --frames frames have come, then close."),
         QStringLiteral("file")},
        {OptionFrames, QStringLiteral("With --screenshot: frames to wait for (default %1; in mode 1 the snaps clicked).")
                           .arg(DefaultScreenshotFrames),
         QStringLiteral("n")},
        {OptionClickSnap, QStringLiteral("Mode 1: click Snap k times, each once the frame before has come."),
         QStringLiteral("k")},
        {OptionClickSave, QStringLiteral("With --screenshot: click Save just before the picture is taken.")},
    });
}

bool CViewOptions::read(const QCommandLineParser& parser, QString* pError)
{
    // Not given, this is an empty string; whether that is acceptable depends on --demo and is
    // settled in checkCombination().
    camera.strDeviceName = parser.value(OptionDevice);
    bDemo = parser.isSet(OptionDemo);
    bClickSave = parser.isSet(OptionClickSave);
    strSaveDir = parser.isSet(OptionSaveDir) ? parser.value(OptionSaveDir) : QStringLiteral(".");
    strScreenshotPath = parser.value(OptionScreenshot);
    if (!readNumbers(parser, pError))
        return false;
    if (!OptionValue::readImageFormat(parser, OptionFormat, &camera.nImageFormat, pError))
        return false;
    return checkCombination(parser, pError);
}

bool CViewOptions::readNumbers(const QCommandLineParser& parser, QString* pError)
{
    // These locals are wider than the members they end up in, so a number is range-checked before
    // it is narrowed.
    qint64 nModeValue = TriggerMode_FreeRun;
    qint64 nLimit = 0;
    qint64 nExposure = 0;
    qint64 nGain = 0;
    // The && chain stops at the first bad option, so its message is not overwritten by a later
    // one.
    const bool bOk = OptionValue::readInteger(parser, OptionMode, 1, 3, &nModeValue, pError)
        && OptionValue::readInteger(parser, OptionLimit, 0, std::numeric_limits<uint32_t>::max(), &nLimit, pError)
        && OptionValue::readInteger(parser, OptionExposure, 0, Int32Max, &nExposure, pError)
        && OptionValue::readInteger(parser, OptionGain, 0, Int32Max, &nGain, pError)
        && OptionValue::readInteger(parser, OptionClickSnap, 1, Int32Max, &nSnapClicks, pError)
        && OptionValue::readInteger(parser, OptionFrames, 1, Int32Max, &nScreenshotFrames, pError);
    // The limits above make these casts lossless; the largest limit, 4294967295, just fits
    // uint32_t. They also run after a failed read, when the result is false and the members are
    // not to be used.
    nMode = static_cast<int32_t>(nModeValue);
    nFrameLimit = static_cast<uint32_t>(nLimit);
    camera.nExposure = static_cast<int32_t>(nExposure);
    camera.nGain = static_cast<int32_t>(nGain);
    // In mode 1 a frame comes only from a snap, so the wait follows the clicks: --click-snap 5
    // alone waits for 5 frames. An explicit --frames keeps its own number. This has to follow the
    // reading of both options.
    if (nMode == TriggerMode_Software && !parser.isSet(OptionFrames))
        nScreenshotFrames = nSnapClicks;
    return bOk;
}

bool CViewOptions::checkCombination(const QCommandLineParser& parser, QString* pError) const
{
    // Equality catches both wrong cases at once: --demo together with --device, and neither of
    // them. The rules below are tried in order and the first broken one gives the message. With
    // --mode 1 --screenshot, --click-snap 3 --frames 5 is refused because 5 > 3, while
    // --click-snap 3 alone gives 3 frames and passes. The last rule is for mode 1 with no clicks
    // and no --frames, where the count is below 1 and the comparison before it does not catch it.
    if (bDemo == parser.isSet(OptionDevice))
        *pError = QStringLiteral("view needs either --device NAME or --demo");
    else if (nMode == TriggerMode_FreeRunLimited && !parser.isSet(OptionLimit))
        *pError = QStringLiteral("--mode 3 needs --limit N");
    else if (nMode != TriggerMode_FreeRunLimited && parser.isSet(OptionLimit))
        *pError = QStringLiteral("--limit applies to --mode 3 only");
    else if (nSnapClicks > 0 && nMode != TriggerMode_Software)
        *pError = QStringLiteral("--click-snap applies to --mode 1 only");
    else if (strScreenshotPath.isEmpty() && (parser.isSet(OptionFrames) || bClickSave))
        *pError = QStringLiteral("--frames and --click-save go with --screenshot FILE");
    else if (!strScreenshotPath.isEmpty() && QFileInfo(strScreenshotPath).suffix().toLower() != QLatin1String("png"))
        *pError = QStringLiteral("%1: the window's picture is saved as .png").arg(strScreenshotPath);
    else if (!strScreenshotPath.isEmpty() && nMode == TriggerMode_Software && nScreenshotFrames > nSnapClicks)
        *pError = QStringLiteral("in mode 1 only snaps bring frames: --frames %1 needs --click-snap %1 or more")
                      .arg(nScreenshotFrames);
    else if (!strScreenshotPath.isEmpty() && nScreenshotFrames < 1)
        *pError = QStringLiteral("--screenshot in mode 1 needs --click-snap K");
    else
        return true;
    // Reached only through a branch that has filled *pError.
    return false;
}
