// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewOptions: the options of `vxcam view`, declared, read and checked together.
#pragma once

#include "featuresettings.h"
#include "hostcamera.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QSize>
#include <QtCore/QString>

// The camera, its trigger mode, and the steps a script may take in the window as a person
// would (click Snap, type an exposure or a gain, click Save, write the window's picture and
// close it), and the window's size.
struct CViewOptions {
    static constexpr qint64 DefaultScreenshotFrames = 10;
    static constexpr int DefaultWidth = 800;
    static constexpr int DefaultHeight = 660;

    CHostCamera::Settings camera;
    int32_t nMode = TriggerMode_FreeRun;
    uint32_t nFrameLimit = 0; // mode 3
    // --set, written after the open, before the start; put back after the stop unless --keep.
    QList<CFeatureSettings::Assignment> features;
    bool bKeepFeatures = false;
    bool bDemo = false;       // a simulated camera of the tool's own; neither this nor a device: the picker
    qint64 nPickRow = 0;      // the picker's row a script clicks, from 1; 0: none
    QString strPickerScreenshotPath; // the picker's picture; empty: none
    QString strSaveDir;       // where Save writes
    QString strScreenshotPath; // empty: the window stays until it is closed
    QString strLostScreenshotPath; // the window's picture while a lost device is marked; empty: none
    qint64 nScreenshotFrames = DefaultScreenshotFrames;
    qint64 nSnapClicks = 0;
    bool bClickSave = false;
    qint64 nTypedExposure = -1; // -1: none; 0: tick "auto"
    qint64 nTypedGain = -1;
    QSize windowSize {DefaultWidth, DefaultHeight};

    static void declare(QCommandLineParser& parser);
    // False with a usage error for a bad or missing value or a combination that makes no sense.
    bool read(const QCommandLineParser& parser, QString* pError);

private:
    bool readNumbers(const QCommandLineParser& parser, QString* pError);
    bool readWindowSize(const QCommandLineParser& parser, QString* pError);
    bool checkCombination(const QCommandLineParser& parser, QString* pError) const;
};
