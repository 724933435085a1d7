// SPDX-License-Identifier: LGPL-2.1-or-later
// CJsonReport: the JSON document of `--json`: its keys and their types in one place.
#pragma once

#include "deviceinfo.h"
#include "framestats.h"
#include "streamcounters.h"

#include <QtCore/QCommandLineOption>
#include <QtCore/QCommandLineParser>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Every command prints one document, an object with "command" and what the command found;
// a command that fails before it has a result prints {"command", "error"}. Counts are
// numbers, times are seconds or milliseconds as the key's name says, and a value the tool
// does not know (no library counters, no snaps) is null; a key that does not apply to the
// run (outages without --reconnect) is left out. docs/vxcam.md lists every key.
class CJsonReport {
public:
    static QCommandLineOption option(); // --json, as list, grab and demo declare it
    static bool isRequested(const QCommandLineParser& parser);

    // The frames of one camera: framesDelivered, framesPerSecond, lostFrames,
    // incompleteFrames, libraryCounters, snapToFrameMs, bitsPerPixel, receivePath.
    static QJsonObject frames(const CFrameStats& stats, double dFramesPerSecond, const CStreamCounters::Counters* pCounters);
    static QJsonValue latency(const CFrameStats& stats); // null without snaps
    static QJsonArray strings(const QStringList& list);
    // A listed device: name, vendor, model, serial, address, mac; null where the library told nothing.
    static QJsonObject device(const CDeviceInfo::Device& device);

    static void print(const QString& command, QJsonObject document);
    static void printFailure(const QString& command, const QString& error);
};
