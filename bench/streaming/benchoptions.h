// SPDX-License-Identifier: LGPL-2.1-or-later
// Options: the bench's command line, and the cases it selects.
#pragma once

#include "imagecase.h"

#include <string>
#include <utility>
#include <vector>

struct Options {
    bool bQuick = false;
    bool bInstructions = false;
    bool bFastest = false;           // the cameras' sender on one CPU, flat out: whole frames per second
    int nRounds = 3;
    double dSeconds = 1.0;
    double dWarmUpSeconds = 0.4;
    std::vector<std::string> links = {"lo", "veth1500", "veth9000", "veth1500gro", "veth9000gro"}; // lo and veth1500 when quick
    std::vector<size_t> counts; // empty: 1, 4 and 8 (1 and 4 when quick)
    std::vector<std::string> sizes; // empty: every image (the first alone when quick)
    std::vector<std::string> peers; // empty: every peer
    bool bOwnSender = true;          // the cases' cameras stream through FakeCameraStream, not Aravis
};

// The parts of a comma-separated list.
std::vector<std::string> split(const std::string& strText);
// False on an unknown option or link, rounds, window or a camera count that is not positive.
bool readOptions(int argc, char** argv, Options& options);
// The MTU of a link of --links, 0 for loopback; "veth" is veth1500. -1 for no link.
int mtuOfLink(const std::string& strLink);
// veth1500gro and veth9000gro: the veth link set up to receive as a NIC does (GRO, batched polls).
bool receivesLikeANic(const std::string& strLink);
// The case's name as --sizes matches it: spaces as '-', "640x480-Mono8".
std::string sizeKey(const ImageCase& image);
// Each image with each number of cameras, in the order they run; an image runs when its size
// key begins with one of --sizes (case-insensitive). Over veth also full HD at the top rate.
std::vector<std::pair<ImageCase, size_t>> casesOf(const Options& options, bool bVeth);
// The fastest runs: the Mono8 images --sizes chooses (640x480 and 1920x1080 when none), one
// camera unless --cameras says more.
std::vector<std::pair<ImageCase, size_t>> fastestCasesOf(const Options& options);
