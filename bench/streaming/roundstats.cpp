// SPDX-License-Identifier: LGPL-2.1-or-later
// The medians of the peers' rounds.
#include "roundstats.h"

#include <algorithm>

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // For 1, 2, 4, 10 the middle two are 2 and 4, giving 3. The empty case has to return earlier,
    // as both indexes would fall outside the vector.
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double percentile(std::vector<double> values, double dShare)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const double dRank = std::ceil(dShare * static_cast<double>(values.size()));
    // Ranks count from 1, indexes from 0: 50 values at 0.99 give 49.5, rounded up to rank 50,
    // index 49. The lower bound of 1 keeps a share of 0 from wrapping below index 0.
    const size_t nIndex = static_cast<size_t>(std::clamp(dRank, 1.0, static_cast<double>(values.size()))) - 1;
    return values[nIndex];
}

double ratio(const PeerRounds& a, const PeerRounds& b, double (*pick)(const RunFigures&))
{
    // NaN makes medianRatio drop the round for both peers, so a failed round's default figures
    // never enter a ratio.
    return medianRatio(a.rounds, b.rounds, [pick](const RunFigures& round) { return round.bValid ? pick(round) : std::nan(""); });
}

double medianOver(const std::vector<InstrumentedRound>& rounds, double (InstrumentedRound::*pick)() const)
{
    std::vector<double> values;
    for (const InstrumentedRound& round : rounds) {
        // A valid round has at least one frame, which the per-frame picks divide by.
        if (round.isValid())
            values.push_back((round.*pick)());
    }
    return median(values);
}

double instrumentedRatio(const std::vector<InstrumentedRound>& a, const std::vector<InstrumentedRound>& b,
                         double (InstrumentedRound::*pick)() const)
{
    return medianRatio(a, b, [pick](const InstrumentedRound& round) { return round.isValid() ? (round.*pick)() : std::nan(""); });
}

long long lossOf(const std::vector<InstrumentedRound>& rounds)
{
    long long n = 0;
    // A nLost of -1 means not known; raised to 0, it does not cancel a broken frame.
    for (const InstrumentedRound& round : rounds)
        n += static_cast<long long>(round.figures.nIncomplete) + std::max<long long>(round.figures.nLost, 0);
    return n;
}
