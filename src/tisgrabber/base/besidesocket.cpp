// SPDX-License-Identifier: LGPL-2.1-or-later
// bindBeside: a socket of ours on a UDP socket's own address and port, for what the first does not take.
#include "besidesocket.h"

#include "logging.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool setReuse(int fd, int nOn)
{
    return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn) == 0;
}

}

int bindBeside(int fdBound, const sockaddr_in& local)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || !setReuse(fdBound, 1) || !setReuse(fd, 1)
        || bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        qCWarning(lcGrabber, "no socket beside the stream's to count foreign packets: %s", std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        setReuse(fdBound, 0);
        return -1;
    }
    setReuse(fdBound, 0);
    setReuse(fd, 0);
    return fd;
}
