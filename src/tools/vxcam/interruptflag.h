// SPDX-License-Identifier: LGPL-2.1-or-later
// CInterruptFlag: turns Ctrl-C (SIGINT) and SIGTERM into a flag that the tool's loops poll.
#pragma once

// The loops stop, close and delete their cameras themselves when the flag is up. The handler
// resets itself, so a second Ctrl-C ends a tool that no longer answers.
class CInterruptFlag {
public:
    static void install();
    static bool isRaised();
};
