// SPDX-License-Identifier: LGPL-2.1-or-later
// findOpenDescriptor: a look through the descriptors the process has open, for a socket of Aravis's found by what it is.
#pragma once

#include <functional>

// Calls found for each descriptor the process has open (but the listing's own), until it
// answers true; the descriptor it stopped at, or -1 (also where the list cannot be read).
// Threads: any; other threads open and close descriptors meanwhile, so found must check what a
// descriptor is before it acts on it.
int findOpenDescriptor(const std::function<bool(int)>& found);
