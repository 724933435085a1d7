// SPDX-License-Identifier: LGPL-2.1-or-later
// The instruction bench's case.
#include "instrumentedcase.h"

#include "benchpeers.h"
#include "caseprinter.h"
#include "peerprocess.h"
#include "roundstats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Callgrind runs a process's threads one at a time, some fifty times slower, and counts every
// byte a frame copy moves: the rate for the instrumented receiver keeps its stream threads below
// one core, so no packet is lost and no frame resent.
constexpr double kInstrumentedBytesPerSecond = 17e6;
// A frame in flight at either end of the window is counted or not, for each camera: 40 frames a
// camera keep that within a few percent.
constexpr double kInstrumentedFramesPerCamera = 40.0;
constexpr double kInstrumentedLongestWindowSeconds = 30.0;
constexpr double kInstrumentedWarmUpSeconds = 4.0;

double instrumentedRate(const ImageCase& image, size_t nCameras)
{
    const double dFrameBytes = static_cast<double>(image.nWidth) * image.nHeight * (image.bRgb ? 3 : 1);
    return std::min(image.dRate, std::floor(kInstrumentedBytesPerSecond / (dFrameBytes * static_cast<double>(nCameras))));
}

}

bool runInstrumentedCase(const char* szSelf, const Options& options, const std::string& strLink, const ImageCase& image,
                         CameraSet& cameras, const std::string& strDumpDir)
{
    const size_t nCount = cameras.names().size();
    ImageCase instrumented = image;
    instrumented.dRate = instrumentedRate(image, nCount);
    if (instrumented.dRate < 1.0) {
        std::printf("\n%s, %s, %zu cameras: not run under callgrind (under 1 frame/s each keeps the instrumented receiver)\n",
                    strLink.c_str(), image.szName, nCount);
        return true;
    }
    PeerRequest request = requestFor(instrumented, cameras);
    if (request.dRate <= 0.0)
        return false;
    // Past the library's first-frame watch, whose fresh stream or fall-back would land in the
    // window: the instrumented streams take longer to their first frame.
    request.dWarmUpSeconds = std::max({options.dWarmUpSeconds, kInstrumentedWarmUpSeconds, 3.0 / request.dRate});
    request.dSeconds = std::max(options.dSeconds, std::min(kInstrumentedFramesPerCamera / request.dRate, kInstrumentedLongestWindowSeconds));
    const std::string strLoad = loadText();
    InstrumentedPeers peers;
    for (int nRound = 0; nRound < options.nRounds; ++nRound) {
        for (size_t i = 0; i < std::size(kInstrumentedPeers); ++i) {
            const char* szPeer = kInstrumentedPeers[(i + static_cast<size_t>(nRound)) % std::size(kInstrumentedPeers)];
            if (isChosen(options.peers, szPeer))
                peers[szPeer].push_back(spawnInstrumented(szSelf, szPeer, request, strDumpDir + "/" + szPeer));
        }
    }
    printInstrumentedCase(strLink, instrumented, nCount, request.dRate, peers, strLoad, options.peers);
    return true;
}
