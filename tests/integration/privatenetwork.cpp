// Moving the test process into a network namespace of its own, with its loopback up.
#include "privatenetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Reads errno, so it must run straight after the failing call, before another library call can
// overwrite it.
std::string systemError(const char* szWhat)
{
    return std::string(szWhat) + ": " + std::strerror(errno);
}

// Without root, a user namespace first makes the process root over its own network.
bool unshareAsUser(std::string& strWhy)
{
    // Read before unshare: in the new user namespace both ids show as the overflow id until the
    // maps are written.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        strWhy = systemError("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
        return false;
    }
    // The kernel lets an unprivileged process write gid_map only once setgroups is denied, so this
    // comes first. A map line holds inside id, outside id and length: uid 1000 gives "0 1000 1".
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    return true;
}

bool raiseLoopback(std::string& strWhy)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        strWhy = systemError("socket");
        return false;
    }
    ifreq request {};
    std::snprintf(request.ifr_name, IFNAMSIZ, "lo");
    bool bUp = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (bUp) {
        // The flags just read are kept and IFF_UP added, since SIOCSIFFLAGS replaces the whole
        // set.
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        bUp = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    // The message is built before close, which may change errno.
    if (!bUp)
        strWhy = systemError("raising lo");
    close(fd);
    return bUp;
}

}

bool enterPrivateNetwork(std::string& strWhy)
{
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNET) != 0) {
            strWhy = systemError("unshare(CLONE_NEWNET)");
            return false;
        }
    } else if (!unshareAsUser(strWhy)) {
        return false;
    }
    return raiseLoopback(strWhy);
}
