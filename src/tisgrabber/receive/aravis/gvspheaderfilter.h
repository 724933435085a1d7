// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspHeaderFilter: the kernel's check that a datagram is a GVSP packet of the stream's header kind, for Aravis's sockets.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <vector>

// Aravis reads the extended-id flag of each packet anew: a packet of a standard stream with the
// flag set (a camera's slip, or a spoilt bit) is read as an extended packet whose block id is
// whatever its data holds, a frame of its own that breaks the frame around it, and a whole
// frame in the extended header, which the camera was not set to, is delivered; and a packet of
// other content than an image's (all-in, H.264, multi-zone...) it passes over uncounted. Aravis's
// sockets are read by its thread alone, so the check runs in the kernel, as a socket filter:
// what it refuses reaches Aravis's UDP socket empty, and never the packet socket's ring (which
// counts nothing it filters).
namespace GvspHeaderFilter {

// Instructions that jump to the program's refusal (see jumpToRefusal) unless the UDP datagram,
// whose header starts nUdpOffset bytes after the index register X, holds a whole GVSP header of
// the stream's kind, of an image's content (leader, trailer or payload). Each jump's jf is left for jumpToRefusal; jt goes on.
// Threads: any.
std::vector<sock_filter> checks(uint32_t nUdpOffset, bool bExtendedIds);
// Points every jump of code at its last instruction, the refusal (a drop, or an emptied
// datagram): a set bit test (JSET) when it holds, any other comparison when it fails.
// Threads: any.
void jumpToRefusal(std::vector<sock_filter>& code);
// On a UDP socket: its filter sees the datagram from the UDP header on, and empties what it
// refuses. False, with a warning, where the kernel takes no filter.
// Threads: host or watch, while the stream is made.
bool attachToUdpSocket(int fd, bool bExtendedIds);

}
