// SPDX-License-Identifier: LGPL-2.1-or-later
// endpointText: an IPv4 address, with its port where asked, as log lines name it.
#pragma once

#include <netinet/in.h>

#include <string>

// Threads: any (pure).
std::string endpointText(const sockaddr_in& address, bool bWithPort);
