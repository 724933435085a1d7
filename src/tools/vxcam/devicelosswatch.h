// SPDX-License-Identifier: LGPL-2.1-or-later
// CDeviceLossWatch: notices the module's device-lost warning, the one sign of a lost device that a host gets.
#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

// The module reports a lost device only in its log, as the warning
// "*****************************cam NAME lost : ", and keeps the camera running until the host
// stops it; the message handler passes every line here so the tool's loops can react.
class CDeviceLossWatch {
public:
    static void notice(QtMsgType type, const QString& message); // any thread
    static bool isLossLine(const QString& message);              // any thread
    static bool isLost(const QString& deviceName);
    // The host has closed the lost device and is about to open it again.
    static void forget(const QString& deviceName);
};
