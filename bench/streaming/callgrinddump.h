// SPDX-License-Identifier: LGPL-2.1-or-later
// CallgrindDump: the instructions a callgrind dump counted, how many of them copied memory, and
// how many the stream callback spent.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

struct InstructionCounts {
    bool bValid = false;
    uint64_t nAll = 0;    // every instruction the dump puts down to a function, all threads
    uint64_t nCopies = 0; // those in memcpy and memmove: callgrind counts each byte a `rep movsb` moves
    uint64_t nCallback = 0; // those in the stream callback and all it calls
};

// The function both receivers give Aravis as their stream callback: what they do per frame
// beyond Aravis's own receiving.
constexpr const char* kStreamCallbackName = "onStreamEvent(";

// Reads the "totals:" line, the self cost of the copy functions and the inclusive cost of the
// stream callback, from a dump made with one event (Ir), as callgrind's default writes it. The
// totals are the sum of the functions' own costs. The dump's "summary:" is not: for a thread
// that ran a known loop through a window it held a quarter more than the loop ran there (the
// totals matched to the instruction), so it counts some of what ran before the window.
InstructionCounts readCallgrindDump(std::istream& dump);
InstructionCounts readCallgrindDump(const std::string& strPath);
