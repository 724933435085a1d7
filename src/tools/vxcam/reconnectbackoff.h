// SPDX-License-Identifier: LGPL-2.1-or-later
// CReconnectBackoff: the pauses between the looks for a lost device: doubling from a first pause up to a cap.
#pragma once

#include <QtCore/QtGlobal>

// A device that stays away costs a look every MaxPauseMs at most, and one that comes back
// soon is found within a few pauses. Pure arithmetic, so its schedule is tested without time.
class CReconnectBackoff {
public:
    static constexpr qint64 FirstPauseMs = 250;
    static constexpr qint64 MaxPauseMs = 4000;

    // The pause before the next look; each call doubles the one after it, up to MaxPauseMs.
    qint64 nextPauseMs();
    // The next pause is FirstPauseMs again, as after a return of the device.
    void reset();

private:
    qint64 m_nNextMs = FirstPauseMs;
};
