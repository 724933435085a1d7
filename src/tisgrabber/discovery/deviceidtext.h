// SPDX-License-Identifier: LGPL-2.1-or-later
// DeviceIdText: device ids as the names the library lists and opens, ASCII for ids that are not UTF-8.
#pragma once

#include <optional>
#include <string>

// Hosts read the listed names as UTF-8 and give them back in their own 8-bit encoding, which
// loses every byte of an id that is not UTF-8. Such an id is listed in an ASCII form instead:
// each byte outside printable ASCII, and the backslash, as \xHH with lowercase hex digits.
// Ids that are valid UTF-8 are listed exactly as they are.
// Threads: any (pure).
std::string listedName(const std::string& strId);

// The id that a name in the ASCII form stands for; nothing for a name that is not exactly
// what listedName makes of an id that is not UTF-8.
// Threads: any (pure).
std::optional<std::string> escapedId(const std::string& strName);
