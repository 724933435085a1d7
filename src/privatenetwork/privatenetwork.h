// SPDX-License-Identifier: LGPL-2.1-or-later
// CPrivateNetwork: a network namespace of the process's own, whose loopback carries the simulated cameras' addresses.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <sys/types.h>

// Aravis's fake camera serves on an address that some interface carries, and each camera
// needs one of its own. Inside a fresh namespace the tool may give its loopback as many
// 127.x.y.z addresses as it likes without touching the machine's network, and device
// discovery reaches only these cameras, never a real network. Root gets the namespace
// directly; other users through a user namespace of their own, where the kernel allows it.
class CPrivateNetwork {
public:
    // Moves the process into its own network namespace with the loopback up and carrying
    // these IPv4 addresses. Runs before the process starts a second thread, which a user
    // namespace requires. False with the reason when the system refuses.
    static bool enter(const QStringList& addresses, QString* pError);

private:
    static bool unshareNetwork(QString* pError);
    static bool mapUser(uid_t nUid, gid_t nGid, QString* pError);
    static bool raiseLoopback(const QStringList& addresses, QString* pError);
};
