// The tables the bench prints: each peer's figures in a case, and the module against its peers.
#pragma once

#include "imagecase.h"
#include "roundstats.h"

#include <map>
#include <string>

std::string fixed3(double dValue);
std::string judged(double dValue, const char* szTarget, bool bMet);
// The load averages of the last 1, 5 and 15 minutes.
std::string loadText();

void printCase(const std::string& strLink, const ImageCase& image, size_t nCameras, double dRate,
               std::map<std::string, PeerRounds>& peers, const std::string& strLoadBefore);
void printStops(const std::string& strLink, std::map<std::string, PeerRounds>& peers, int nCycles);
void printInstrumentedCase(const std::string& strLink, const ImageCase& image, size_t nCameras, double dRate,
                           InstrumentedPeers& peers, const std::string& strLoadBefore);
