// SPDX-License-Identifier: LGPL-2.1-or-later
// CStreamCounters: the receive path, its note and the socket buffer in words.
#include "streamcounters.h"

QString CStreamCounters::receivePathText(uint32_t nReceivePath)
{
    // The default covers any value without a case, not only the state before a stream has started.
    switch (nReceivePath) {
    case TIS_RECEIVE_PATH_UDP: return QStringLiteral("UDP socket");
    case TIS_RECEIVE_PATH_PACKET: return QStringLiteral("packet socket");
    case TIS_RECEIVE_PATH_GVSP: return QStringLiteral("own receiver");
    default: return QStringLiteral("none");
    }
}

QString CStreamCounters::receivePathNote(const Counters& counters)
{
    // A fallback takes precedence: when fresh streams were counted too, only the fallback is told.
    // Each note starts with a space, so it can be appended directly to the path.
    if (counters.nPacketSocketFallbacks > 0)
        return QStringLiteral(" (after the packet socket delivered nothing)");
    // One gives "1 fresh stream", three give "3 fresh streams".
    if (counters.nFreshStreams > 0)
        return QStringLiteral(" (%1 fresh stream%2 after Aravis discarded the camera's packets)")
            .arg(counters.nFreshStreams)
            .arg(counters.nFreshStreams == 1 ? "" : "s");
    return QString();
}

QString CStreamCounters::socketBufferText(const Counters& counters)
{
    QString text = QStringLiteral("%1 bytes").arg(counters.nSocketBufferGranted);
    // With 1000 granted of 4000 asked the text reads "1000 bytes, less than the 4000 asked", and
    // names the Linux setting that caps a socket's receive buffer. A grant equal to or above the
    // request shows only the first part.
    if (counters.nSocketBufferGranted < counters.nSocketBufferAsked)
        text += QStringLiteral(", less than the %1 asked (net.core.rmem_max)").arg(counters.nSocketBufferAsked);
    return text;
}
