// SPDX-License-Identifier: LGPL-2.1-or-later
// Giving the loopback interface the extra 127.0.0.x address that a fake camera listens on.
#pragma once

#include <string>

// A fake camera can only listen on an address some interface has, and each camera needs its
// own (the first one on an address answers for every later one). Answers whether the address
// is there afterwards, with the reason in strWhy when it is not.
bool ensureLoopbackAddress(const std::string& strAddress, std::string& strWhy);
