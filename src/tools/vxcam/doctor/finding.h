// SPDX-License-Identifier: LGPL-2.1-or-later
// Finding: one result of the doctor's checks: what is wrong (or worth knowing), where, and the command that fixes it.
#pragma once

#include <QtCore/QString>

struct Finding {
    QString strCheck;   // mtu, socketBuffer, rpFilter, firewall, linkSpeed, subnet, receivers, gro
    QString strSubject; // the interface or camera it is about
    QString strText;
    QString strFix;     // a command, empty for a note
    bool bProblem = true; // false for a note, which does not make the doctor fail
};
