// SPDX-License-Identifier: LGPL-2.1-or-later
// endpointText: an IPv4 address, with its port where asked, as log lines name it.
#include "endpointtext.h"

#include <arpa/inet.h>

std::string endpointText(const sockaddr_in& address, bool bWithPort)
{
    char szAddress[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, szAddress, sizeof szAddress);
    return bWithPort ? std::string(szAddress) + ":" + std::to_string(ntohs(address.sin_port)) : std::string(szAddress);
}
