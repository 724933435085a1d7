// SPDX-License-Identifier: LGPL-2.1-or-later
// CGrabOptions: the options of `vxcam grab`, declared, read and checked together.
#pragma once

#include "acquisitionrun.h"
#include "featuresettings.h"
#include "hostcamera.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>

struct CGrabOptions {
    static constexpr qint64 DefaultFrames = 10;

    CHostCamera::Settings camera;
    CAcquisitionRun::Plan plan;
    QString strSavePath; // empty: no file
    qint64 nSaveEvery = 0;
    bool bReconnect = false; // a lost device is waited for and opened again
    bool bJson = false;
    QList<CFeatureSettings::Assignment> features; // --set
    bool bKeepFeatures = false;

    static void declare(QCommandLineParser& parser);
    // False with a usage error for a bad or missing value or a combination that makes no sense.
    bool read(const QCommandLineParser& parser, QString* pError);

private:
    bool readNumbers(const QCommandLineParser& parser, QString* pError);
    bool checkCombination(const QCommandLineParser& parser, QString* pError) const;
};
