// SPDX-License-Identifier: LGPL-2.1-or-later
// The bench's command line, and the cases it selects.
#include "benchoptions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

// Turns the command line into an Options, and the Options into the ordered list of image and
// camera-count pairs to run. readOptions fills the caller's Options in argument order, splitting
// list values at commas, and its closing checks reject values the loop let through. casesOf then
// reads the result without changing it and matches the --sizes words against each image's key.
// Nothing here keeps state between calls.
std::string lowered(std::string strText)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(strText.begin(), strText.end(), strText.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return strText;
}

// An empty list selects every image, but a list of empty words selects none: an empty word would
// otherwise be a prefix of every key. "1920X1080" picks both the Mono8 and the RGB8 image of that
// size; "Mono8" alone picks nothing, as only the start of the key counts.
bool isSizeChosen(const std::vector<std::string>& sizes, const ImageCase& image)
{
    const std::string strKey = lowered(sizeKey(image));
    return sizes.empty() || std::any_of(sizes.begin(), sizes.end(), [&strKey](const std::string& strWord) {
               return !strWord.empty() && strKey.rfind(lowered(strWord), 0) == 0;
           });
}

}

std::vector<std::string> split(const std::string& strText)
{
    std::vector<std::string> parts;
    std::stringstream stream(strText);
    std::string strPart;
    // "a,,b" gives "a", "" and "b", while a trailing comma adds no part and an empty text gives an
    // empty list.
    while (std::getline(stream, strPart, ','))
        parts.push_back(strPart);
    return parts;
}

int mtuOfLink(const std::string& strLink)
{
    if (strLink == "lo")
        return 0;
    if (strLink == "veth" || strLink == "veth1500" || strLink == "veth1500gro")
        return 1500;
    if (strLink == "veth9000" || strLink == "veth9000gro")
        return 9000;
    return -1;
}

bool receivesLikeANic(const std::string& strLink)
{
    return strLink == "veth1500gro" || strLink == "veth9000gro";
}

std::string sizeKey(const ImageCase& image)
{
    std::string strKey = image.szName;
    std::replace(strKey.begin(), strKey.end(), ' ', '-');
    return strKey;
}

bool readOptions(int argc, char** argv, Options& options)
{
    bool bRoundsGiven = false;
    bool bLinksGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string strKey = argv[i];
        if (strKey == "--quick") {
            options.bQuick = true;
            // About a minute: the jumbo-frame link runs when asked for by --links.
            if (!bLinksGiven)
                options.links = {"lo", "veth1500"};
            options.nRounds = 1;
            options.dSeconds = 1.0;
            options.dWarmUpSeconds = 0.5;
        } else if (strKey == "--instructions") {
            options.bInstructions = true;
        } else if (strKey == "--fastest") {
            options.bFastest = true;
        } else if (strKey == "--rounds" && i + 1 < argc) {
            options.nRounds = std::atoi(argv[++i]);
            bRoundsGiven = true;
        } else if (strKey == "--seconds" && i + 1 < argc) {
            options.dSeconds = std::atof(argv[++i]);
        } else if (strKey == "--links" && i + 1 < argc) {
            options.links = split(argv[++i]);
            bLinksGiven = true;
        } else if (strKey == "--cameras" && i + 1 < argc) {
            for (const std::string& strCount : split(argv[++i]))
                options.counts.push_back(static_cast<size_t>(std::max(std::atoi(strCount.c_str()), 0)));
        } else if (strKey == "--sizes" && i + 1 < argc) {
            options.sizes = split(argv[++i]);
        } else if (strKey == "--peers" && i + 1 < argc) {
            options.peers = split(argv[++i]);
        } else if (strKey == "--sender" && i + 1 < argc) {
            const std::string strSender = argv[++i];
            if (strSender != "own" && strSender != "aravis")
                return false;
            options.bOwnSender = strSender == "own";
        } else {
            return false;
        }
    }
    // Instruction counts of one round are what the next round counts again, give or take a
    // frame in flight at the window's ends.
    if (options.bInstructions && !bRoundsGiven)
        options.nRounds = 1;
    const bool bCountsValid = std::all_of(options.counts.begin(), options.counts.end(), [](size_t n) { return n > 0; });
    const bool bLinksValid = !options.links.empty()
        && std::all_of(options.links.begin(), options.links.end(), [](const std::string& strLink) { return mtuOfLink(strLink) >= 0; });
    return options.nRounds > 0 && options.dSeconds > 0.0 && bCountsValid && bLinksValid;
}

std::vector<std::pair<ImageCase, size_t>> casesOf(const Options& options, bool bVeth)
{
    // Rates of about 100 to 150 MB/s a camera, as gigabit cameras send.
    const std::vector<ImageCase> allImages = {{"640x480 Mono8", 640, 480, false, 500.0},
                                              {"640x480 RGB8", 640, 480, true, 160.0},
                                              {"1920x1080 Mono8", 1920, 1080, false, 50.0},
                                              {"1920x1080 RGB8", 1920, 1080, true, 15.0},
                                              {"2448x2048 Mono8", 2448, 2048, false, 20.0}};
    // The rate 0 makes CameraSet::configure take the top of the camera's range. The name starts
    // like the ordinary full HD Mono8 case, so --sizes 1920x1080-mono8 selects both.
    const ImageCase topRate {"1920x1080 Mono8 top rate", 1920, 1080, false, 0.0};
    // Quick runs the first image unless --sizes names others.
    const std::vector<ImageCase> images = options.bQuick && options.sizes.empty() ? std::vector<ImageCase> {allImages.front()} : allImages;
    // Counts given by --cameras win even over --quick.
    const std::vector<size_t> counts = !options.counts.empty() ? options.counts
        : options.bQuick                                       ? std::vector<size_t> {1, 4}
                                                               : std::vector<size_t> {1, 4, 8};
    std::vector<std::pair<ImageCase, size_t>> cases;
    for (const ImageCase& image : images) {
        if (!isSizeChosen(options.sizes, image))
            continue;
        for (size_t nCount : counts)
            cases.emplace_back(image, nCount);
    }
    // Under callgrind the top rate is a rate the instrumented receiver keeps: the case above.
    if (bVeth && !options.bInstructions && !options.bQuick && isSizeChosen(options.sizes, topRate))
        cases.emplace_back(topRate, 1);
    return cases;
}

std::vector<std::pair<ImageCase, size_t>> fastestCasesOf(const Options& options)
{
    const std::vector<ImageCase> images = {{"640x480 Mono8", 640, 480, false, 100.0},
                                           {"1920x1080 Mono8", 1920, 1080, false, 20.0},
                                           {"2448x2048 Mono8", 2448, 2048, false, 10.0}};
    const std::vector<size_t> counts = options.counts.empty() ? std::vector<size_t> {1} : options.counts;
    std::vector<std::pair<ImageCase, size_t>> cases;
    for (const ImageCase& image : images) {
        const bool bChosen = options.sizes.empty() ? !image.bRgb && image.nWidth != 2448 : isSizeChosen(options.sizes, image);
        for (size_t nCount : counts)
            if (bChosen)
                cases.emplace_back(image, nCount);
    }
    return cases;
}
