// Options: the bench's command line, and the cases it selects.
#pragma once

#include "imagecase.h"

#include <string>
#include <utility>
#include <vector>

struct Options {
    bool bQuick = false;
    bool bInstructions = false;
    int nRounds = 3;
    double dSeconds = 1.0;
    double dWarmUpSeconds = 0.4;
    std::vector<std::string> links = {"lo", "veth"};
    std::vector<size_t> counts; // empty: 1, 4 and 8 (1 and 4 when quick)
};

// The parts of a comma-separated list.
std::vector<std::string> split(const std::string& strText);
// False on an unknown option, or rounds, window or a camera count that is not positive.
bool readOptions(int argc, char** argv, Options& options);
// Each image with each number of cameras, in the order they run.
std::vector<std::pair<ImageCase, size_t>> casesOf(const Options& options, bool bVeth);
