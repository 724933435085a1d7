// SPDX-License-Identifier: LGPL-2.1-or-later
// UDP sockets of the simulated cameras and their helpers: an address as text with a port, a socket bound to one.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

// The IPv4 address in dotted text with the port (host order).
sockaddr_in socketAddress(const std::string& strAddress, uint16_t nPort);

// A UDP socket bound to the address and port (0: any free one), with SO_REUSEADDR where asked
// (a port bound beside others, as the broadcast address's control port); -1 with the reason.
int boundUdpSocket(const std::string& strAddress, uint16_t nPort, bool bReuseAddress, std::string& strWhy);
