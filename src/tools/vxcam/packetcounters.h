// SPDX-License-Identifier: LGPL-2.1-or-later
// CPacketCounters: the grabber library's packet counters of a stream, added up over the opens, and why frames were lost in one line.
#pragma once

#include "tisgrabberpackets.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

namespace CPacketCounters {

using Counters = TIS_PacketCounters;

// The counts of a later open added to those before; what the latest receive path counts,
// and its socket buffer, are the later open's.
Counters added(const Counters& before, const Counters& later);
// "  packets            ..." with the counts the receive path keeps.
QString summaryLine(const Counters& counters);
// Why frames were lost or broke, with what fixes it; empty when no frame was, or when the
// counters name no cause. nRmemMax is net.core.rmem_max (0: unknown).
QString causeLine(const Counters& counters, uint64_t nBrokenFrames, uint64_t nRmemMax);
// "  frames broken      ..." by why they broke; empty where none broke or the library tells
// no reasons (a library before version 2 of the struct).
QString brokenLine(const Counters& counters);
// Each count, null where the receive path keeps none.
QJsonObject json(const Counters& counters);
// The broken frames by reason; null where the library tells no reasons.
QJsonValue brokenJson(const Counters& counters);
// net.core.rmem_max from /proc; 0 where it cannot be read.
uint64_t rmemMax();

} // namespace CPacketCounters
