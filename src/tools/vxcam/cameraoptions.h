// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraOptions: the options that name a camera and say how to run it, shared by grab and view.
#pragma once

#include "featuresettings.h"
#include "hostcamera.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>

#include <cstdint>

namespace CameraOptions {

// The run's trigger mode and the frame limit of mode 3.
struct Run {
    int32_t nMode = TriggerMode_FreeRun;
    uint32_t nFrameLimit = 0;
    // --set, in the order given, written after the open; put back at the close unless --keep.
    QList<CFeatureSettings::Assignment> features;
    bool bKeepFeatures = false;
};

// The one option that may be given more than once.
extern const QString OptionSet;

// --device, --mode (described by modeHelp), --limit, --exposure, --gain, --format, --set and --keep.
void declare(QCommandLineParser& parser, const QString& modeHelp);
// False with a usage error for a bad value; an option not given keeps its default.
bool read(const QCommandLineParser& parser, CHostCamera::Settings* pCamera, Run* pRun, QString* pError);
// The rule between --mode and --limit: empty when it holds, else the usage error.
QString checkLimit(const QCommandLineParser& parser, int32_t nMode);
bool isDeviceSet(const QCommandLineParser& parser);

} // namespace CameraOptions
