// SPDX-License-Identifier: LGPL-2.1-or-later
// The IPv4 address of an open GigE Vision device, and of the host's interface that reaches it.
#pragma once

#include <arv.h>
#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>

// As sockets take them; none where Aravis knows no IPv4 address.
// Threads: any, under the grabber's operation lock (they read the camera's Aravis device).
std::optional<sockaddr_in> deviceAddress(ArvCamera* pCamera);
std::optional<sockaddr_in> interfaceAddress(ArvCamera* pCamera);
// The name of the host's interface that carries the address the camera is reached from;
// empty when none does.
// Threads: any, under the grabber's operation lock (it reads the camera's Aravis device).
std::string interfaceName(ArvCamera* pCamera);

// An address a device can be reached at and stream from: none of "this network" (0.0.0.0/8,
// the 0.0.0.0 of a device that has no address yet), broadcast or multicast. Host order.
// Threads: any.
bool isDeviceAddress(uint32_t nAddress);
// The same of a dotted IPv4 address; false for any other text.
// Threads: any.
bool isDeviceAddress(const std::string& strAddress);
// Why the open device cannot stream: empty where its address is one a device can have.
// Threads: host or inside a callback, under the grabber's operation lock (open).
std::string unstreamableAddress(ArvCamera* pCamera);
