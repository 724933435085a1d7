// GvspHeaderFilter: the kernel's check that a datagram is a GVSP packet of the stream's header kind, for Aravis's sockets.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <vector>

// Aravis reads the extended-id flag of each packet anew: a packet of a standard stream with the
// flag set (a camera's slip, or a spoilt bit) is read as an extended packet whose block id is
// whatever its data holds, a frame of its own that breaks the frame around it, and a whole
// frame in the extended header, which the camera was not set to, is delivered. Aravis's
// sockets are read by its thread alone, so the check runs in the kernel, as a socket filter:
// what it refuses never reaches Aravis, and counts as the socket's drops.
namespace GvspHeaderFilter {

// Instructions that jump past their end, to a drop at nToDrop instructions after the last of
// them, unless the UDP datagram, whose header starts nUdpOffset bytes after the index register
// X, holds a whole GVSP header of the stream's kind. Each jump's jf is set; jt goes on.
std::vector<sock_filter> checks(uint32_t nUdpOffset, bool bExtendedIds);
// Points every jump of code at its last instruction, the drop: a set bit test (JSET) when it
// holds, any other comparison when it fails.
void jumpToDrop(std::vector<sock_filter>& code);
// On a UDP socket: its filter sees the datagram from the UDP header on. False, with a warning,
// where the kernel takes no filter.
bool attachToUdpSocket(int fd, bool bExtendedIds);

}
