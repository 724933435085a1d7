// SPDX-License-Identifier: LGPL-2.1-or-later
// The tables the bench prints: each peer's figures in a case, and the module against its peers.
#pragma once

#include "imagecase.h"
#include "roundstats.h"

#include <map>
#include <string>
#include <vector>

std::string fixed3(double dValue);
// "0.953 (<= 1.05 met)", "... not met)", or "n/a" for NaN (a peer compared with measured nothing).
std::string judged(double dValue, const char* szTarget, bool bMet);
// The load averages of the last 1, 5 and 15 minutes.
std::string loadText();

// The peers printed are those of chosen (every peer when it is empty). dMachineTarget: the
// most the library's own receiver may take of the plain packet-socket loop's whole work a frame.
void printCase(const std::string& strLink, const ImageCase& image, size_t nCameras, double dRate,
               std::map<std::string, PeerRounds>& peers, const std::string& strLoadBefore, const std::vector<std::string>& chosen,
               double dMachineTarget = 0.9);
// Whether the cameras left the receivers the cores they need: the machine kept half a core idle
// and the cameras left a core for each stream; false, said so, where not.
bool printCoresCheck(std::map<std::string, PeerRounds>& peers, size_t nCameras);
// The stop and the software trigger of one idle camera.
void printIdle(const std::string& strLink, std::map<std::string, PeerRounds>& stops, std::map<std::string, PeerRounds>& triggers,
               int nCycles, int nTriggers, double dTriggerPeriodSeconds, const std::vector<std::string>& chosen);
void printInstrumentedCase(const std::string& strLink, const ImageCase& image, size_t nCameras, double dRate,
                           InstrumentedPeers& peers, const std::string& strLoadBefore, const std::vector<std::string>& chosen);
