// The IPv4 address of an open GigE Vision device, and of the host's interface that reaches it.
#pragma once

#include <arv.h>
#include <netinet/in.h>

#include <optional>

// As sockets take them; none where Aravis knows no IPv4 address.
std::optional<sockaddr_in> deviceAddress(ArvCamera* pCamera);
std::optional<sockaddr_in> interfaceAddress(ArvCamera* pCamera);
