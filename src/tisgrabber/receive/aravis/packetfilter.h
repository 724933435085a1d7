// SPDX-License-Identifier: LGPL-2.1-or-later
// The stream's packet socket filter: finding Aravis's, and narrowing it to the camera's source port.
#pragma once

#include <netinet/in.h>

#include <cstdint>

// Aravis's filter on the stream's packet socket takes IPv4 UDP packets, unfragmented, from
// the camera's address to the host's address and the stream port, whatever their source
// port; a sender on the camera's address from another port (a second process on the
// camera, a spoofer) would add to frames. This finds that socket among the process's
// descriptors by its filter, as Aravis keeps it to itself, and puts in its place one that
// also takes only the camera's source port, and only GVSP packets of the stream's header
// kind (GvspHeaderFilter).
// Its descriptor stays Aravis's; call while the stream lives.
class PacketFilter {
public:
    enum class Result {
        Narrowed,
        NotFound, // no packet socket filters for this camera and port (yet)
        Refused,  // found, but the kernel took no new filter
    };

    // Addresses and ports in host order; nCameraPort 0 takes any source port of the camera's
    // address again, as Aravis's filter did, while the port is still to learn.
    // Threads: the stream source thread, or the thread that resumes the stream (host, or
    // inside the frame callback), under the grabber's operation lock.
    static Result narrowToSource(uint32_t nCameraAddress, uint16_t nCameraPort, uint16_t nStreamPort, bool bExtendedIds);

private:
    // What Aravis's filter checks, read back from it.
    struct Checks {
        uint32_t nSource = 0;
        uint32_t nDestination = 0;
        uint32_t nPort = 0;
        uint32_t nAccept = 0; // the bytes of a packet the filter keeps
        bool bComplete = false;
    };

    static Checks checksOf(int fd);
    static bool attach(int fd, const Checks& checks, uint16_t nCameraPort, bool bExtendedIds);
};
