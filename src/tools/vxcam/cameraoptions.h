// CameraOptions: the options that name a camera and say how to run it, shared by grab and view.
#pragma once

#include "hostcamera.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>

#include <cstdint>

namespace CameraOptions {

// The run's trigger mode and the frame limit of mode 3.
struct Run {
    int32_t nMode = TriggerMode_FreeRun;
    uint32_t nFrameLimit = 0;
};

// --device, --mode (described by modeHelp), --limit, --exposure, --gain and --format.
void declare(QCommandLineParser& parser, const QString& modeHelp);
// False with a usage error for a bad value; an option not given keeps its default.
bool read(const QCommandLineParser& parser, CHostCamera::Settings* pCamera, Run* pRun, QString* pError);
// The rule between --mode and --limit: empty when it holds, else the usage error.
QString checkLimit(const QCommandLineParser& parser, const Run& run);
bool isDeviceSet(const QCommandLineParser& parser);

} // namespace CameraOptions
