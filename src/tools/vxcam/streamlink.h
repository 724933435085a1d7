// SPDX-License-Identifier: LGPL-2.1-or-later
// CStreamLink: the packet size a stream uses and its link's bandwidth budget, as the grabber library tells them, in the summary's words and the JSON.
#pragma once

#include "tisgrabberlink.h"

#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <cstdint>

// The library fills the link's budget only while the device streams (TIS_GetStreamLink), so a
// grab looks while it runs (Watch) and reports what it saw last. The budget shares a link
// among the cameras of one process: a grab's camera is the only one of its own.
namespace CStreamLink {

using Link = TIS_StreamLink;

// "  packet size        1500 bytes, found with test packets (veth0, MTU 9000)"; empty before
// a stream started.
QString packetSizeLine(const Link& link);
// "  bandwidth budget   ..." for a link through a network interface: off where its speed is
// unknown, with the setting that turns it on; else the link's speed, what this camera and the
// others of the process need and its share. Empty on loopback or before a stream started.
QString budgetLine(const Link& link);
// packetBytes, packetSizeFoundBy, interface, interfaceMtu and budget (null where off).
QJsonValue json(const Link& link);
// Where the budget's speed of a link came from (TIS_LINK_SPEED_*): "network card",
// "TISGRABBER_LINK_SPEED", "the host's setting".
QString speedSourceText(uint32_t nSource);

// The latest look at a running stream, at most one every EveryNs. Host thread.
class Watch {
public:
    static constexpr qint64 EveryNs = 500000000;

    // True when the last look is EveryNs old (nNowNs a SteadyNs), and then counts as made.
    bool isDue(qint64 nNowNs);
    void keep(const Link& link);
    // A new open: the next look is due at once.
    void restart() { m_nLastNs = 0; }
    // False when no look told anything.
    bool latest(Link* pLink) const;

private:
    Link m_link {};
    bool m_bSeen = false;
    qint64 m_nLastNs = 0;
};

} // namespace CStreamLink
