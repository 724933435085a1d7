// SPDX-License-Identifier: LGPL-2.1-or-later
// DoctorChecks: each check of the doctor on the facts read of the host and its cameras, as findings.
#pragma once

#include "camerafacts.h"
#include "finding.h"
#include "hostfacts.h"

#include <QtCore/QList>

#include <cstdint>

namespace DoctorChecks {

// What the grabber library asks for each stream's socket (StreamSettings, docs/tisgrabber.md).
constexpr uint64_t kLibrarySocketBuffer = 16u << 20;

// The camera's packets against the MTU of the interface that reaches it.
QList<Finding> mtu(const HostInterface& interface, const QList<CameraFacts>& cameras);
// The buffer the library gets (rmem_max, or all it asks with CAP_NET_ADMIN) against two
// frames or 0.1 s of each camera's stream, whichever is more; against what it asks where no
// camera's bandwidth is known.
QList<Finding> socketBuffer(const HostFacts& host, const QList<CameraFacts>& cameras);
// Strict reverse-path filtering drops a camera's packets that come in on another interface
// than the route back to it.
QList<Finding> rpFilter(const HostInterface& interface);
// The cameras' streams on one link against the part of it that the grabber library's
// bandwidth budget shares out, at the speed the budget takes; several cameras on a link whose
// speed the budget does not know, which it leaves without packet delays.
QList<Finding> linkSpeed(const HostInterface& interface, const QList<CameraFacts>& cameras);
// A camera outside the subnet of the interface it is reached through (nInterface -1: none).
QList<Finding> subnet(const CameraFacts& camera, const HostFacts& host, int nSubnet, int nRoute);
// Which receivers the process may use; a finding where the one asked for is not among them.
QList<Finding> receivers(const HostFacts& host);
// GRO on the interface, a note.
QList<Finding> gro(const HostInterface& interface);

}
