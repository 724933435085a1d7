// SPDX-License-Identifier: LGPL-2.1-or-later
// FirewallRules: the nftables rules that would drop a camera's stream, from the ruleset as `nft -j list ruleset` prints it.
#pragma once

#include "finding.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>

// Read only. A stream arrives as UDP from the camera's address to a port the kernel picks
// from ip_local_port_range, on the interface that reaches the camera. Each base chain on the
// input, prerouting or ingress hook is walked in order: the first rule that may take such a
// packet decides, and a drop or reject there (or a drop policy at the chain's end) is a
// finding. A match the check does not know counts as one that may take the packet; chains
// reached by jump or goto are not followed.
namespace FirewallRules {

struct Stream {
    QString strInterface;
    QString strCamera;     // for the findings' words
    uint32_t nCameraAddress = 0; // host order, 0 for any sender
    int nPortFirst = 32768;
    int nPortLast = 60999;
};

// The ruleset: the file VXCAM_DOCTOR_NFT_RULESET names, else `nft -j list ruleset`'s output.
// Empty, with a note saying why, where neither can be had.
QByteArray read(QString* pNote);
QList<Finding> check(const QByteArray& ruleset, const Stream& stream);

}
