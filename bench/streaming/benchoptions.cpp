// The bench's command line, and the cases it selects.
#include "benchoptions.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

std::vector<std::string> split(const std::string& strText)
{
    std::vector<std::string> parts;
    std::stringstream stream(strText);
    std::string strPart;
    while (std::getline(stream, strPart, ','))
        parts.push_back(strPart);
    return parts;
}

bool readOptions(int argc, char** argv, Options& options)
{
    bool bRoundsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string strKey = argv[i];
        if (strKey == "--quick") {
            options.bQuick = true;
            options.nRounds = 1;
            options.dSeconds = 1.0;
            options.dWarmUpSeconds = 0.5;
        } else if (strKey == "--instructions") {
            options.bInstructions = true;
        } else if (strKey == "--rounds" && i + 1 < argc) {
            options.nRounds = std::atoi(argv[++i]);
            bRoundsGiven = true;
        } else if (strKey == "--seconds" && i + 1 < argc) {
            options.dSeconds = std::atof(argv[++i]);
        } else if (strKey == "--links" && i + 1 < argc) {
            options.links = split(argv[++i]);
        } else if (strKey == "--cameras" && i + 1 < argc) {
            for (const std::string& strCount : split(argv[++i]))
                options.counts.push_back(static_cast<size_t>(std::max(std::atoi(strCount.c_str()), 0)));
        } else {
            return false;
        }
    }
    // Instruction counts of one round are what the next round counts again, give or take a
    // frame in flight at the window's ends.
    if (options.bInstructions && !bRoundsGiven)
        options.nRounds = 1;
    const bool bCountsValid = std::all_of(options.counts.begin(), options.counts.end(), [](size_t n) { return n > 0; });
    return options.nRounds > 0 && options.dSeconds > 0.0 && bCountsValid;
}

std::vector<std::pair<ImageCase, size_t>> casesOf(const Options& options, bool bVeth)
{
    const std::vector<ImageCase> images = options.bQuick
        ? std::vector<ImageCase> {{"640x480 Mono8", 640, 480, false, 500.0}}
        : std::vector<ImageCase> {{"640x480 Mono8", 640, 480, false, 500.0},
                                  {"1920x1080 Mono8", 1920, 1080, false, 50.0},
                                  {"1920x1080 RGB8", 1920, 1080, true, 15.0}};
    const std::vector<size_t> counts = !options.counts.empty() ? options.counts
        : options.bQuick                                       ? std::vector<size_t> {1, 4}
                                                               : std::vector<size_t> {1, 4, 8};
    std::vector<std::pair<ImageCase, size_t>> cases;
    for (const ImageCase& image : images) {
        for (size_t nCount : counts)
            cases.emplace_back(image, nCount);
    }
    // Under callgrind the top rate is a rate the instrumented receiver keeps: the case above.
    if (bVeth && !options.bInstructions)
        cases.emplace_back(ImageCase {"1920x1080 Mono8 top rate", 1920, 1080, false, 0.0}, 1);
    return cases;
}
