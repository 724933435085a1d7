// SPDX-License-Identifier: LGPL-2.1-or-later
// A peer's process: the bench starts it with its request on the command line, it receives and
// prints its figures on its standard output, and the bench reads them back.
#pragma once

#include "peerrequest.h"
#include "roundstats.h"
#include "runfigures.h"

#include <string>
#include <vector>

// The peer's side: argv as spawnPeer wrote it; prints the figures, answers 0 when they are valid.
int runPeer(int argc, char** argv);
RunFigures spawnPeer(const char* szSelf, const std::string& strPeer, const PeerRequest& request,
                     const std::vector<std::string>& wrapper = {});
// The peer under callgrind, with the instructions its window's dump counted.
InstrumentedRound spawnInstrumented(const char* szSelf, const std::string& strPeer, const PeerRequest& request,
                                    const std::string& strDumpPath);
