// SPDX-License-Identifier: LGPL-2.1-or-later
// CPrivateNetwork: unshare, map the user, then bring up the loopback and give it its aliases.
#include "privatenetwork.h"

#include "loopbackaddress.h"

#include <QtCore/QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString systemError(const QString& what)
{
    // Reads errno, so it has to run before any other call that may change it.
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeProcFile(const char* path, const QByteArray& baText, QString* pError)
{
    QFile file(QString::fromLatin1(path));
    if (file.open(QIODevice::WriteOnly) && file.write(baText) == baText.size())
        return true;
    *pError = QStringLiteral("%1: %2").arg(QLatin1String(path), file.errorString());
    return false;
}

void setName(ifreq& request, const QByteArray& baName)
{
    std::memset(&request, 0, sizeof request);
    // Copies at most IFNAMSIZ - 1 characters, so the last byte stays zero from the memset and the
    // name is always terminated.
    std::strncpy(request.ifr_name, baName.constData(), IFNAMSIZ - 1);
}

} // namespace

bool CPrivateNetwork::enter(const QStringList& addresses, QString* pError)
{
    // The order protects the machine: if unsharing fails, && stops here and the host's own
    // loopback is never changed.
    return unshareNetwork(pError) && raiseLoopback(addresses, pError);
}

bool CPrivateNetwork::unshareNetwork(QString* pError)
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNET) == 0)
            return true;
        *pError = systemError(QStringLiteral("unshare(CLONE_NEWNET)"));
        return false;
    }
    // Both ids are read before unshare, because in a new user namespace without a mapping they
    // read as the overflow id.
    const uid_t nUid = ::getuid();
    const gid_t nGid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        *pError = systemError(QStringLiteral("unshare(CLONE_NEWUSER | CLONE_NEWNET)"));
        return false;
    }
    return mapUser(nUid, nGid, pError);
}

// Inside the new user namespace the user is root, which lets it configure its network.
bool CPrivateNetwork::mapUser(uid_t nUid, gid_t nGid, QString* pError)
{
    // Without privilege in the parent namespace, the kernel refuses gid_map until setgroups is
    // denied, so this goes first. Each map line reads inside id, outside id, count: for user 1000,
    // "0 1000 1" makes that one user id 0 inside.
    return writeProcFile("/proc/self/setgroups", "deny", pError)
        && writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(nUid) + " 1", pError)
        && writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(nGid) + " 1", pError);
}

bool CPrivateNetwork::raiseLoopback(const QStringList& addresses, QString* pError)
{
    const int nSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (nSocket < 0) {
        *pError = systemError(QStringLiteral("socket"));
        return false;
    }
    ifreq request;
    setName(request, "lo");
    // The current flags are fetched first so that setting them back adds the two bits and keeps
    // the others. If this fails, the second ioctl is skipped and errno still tells of the first.
    bool bOk = ::ioctl(nSocket, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    bOk = bOk && ::ioctl(nSocket, SIOCSIFFLAGS, &request) == 0;
    // The message is built before close, which could overwrite errno.
    if (!bOk)
        *pError = systemError(QStringLiteral("bringing up the loopback"));
    ::close(nSocket);
    // Stops at the first address that fails, leaving the earlier ones in place; an empty list
    // succeeds.
    for (int i = 0; bOk && i < addresses.size(); ++i) {
        std::string strWhy;
        bOk = ensureLoopbackAddress(addresses.at(i).toStdString(), strWhy);
        if (!bOk)
            *pError = QString::fromStdString(strWhy);
    }
    return bOk;
}
