// SPDX-License-Identifier: LGPL-2.1-or-later
// CTestNetwork: the outcome of entering the namespace, kept for the tests.
#include "testnetwork.h"

#include "privatenetwork.h"

namespace {

bool s_bReady = false;
QString s_strProblem;

} // namespace

void CTestNetwork::enter()
{
    s_bReady = CPrivateNetwork::enter({QLatin1String(FirstAddress), QLatin1String(SecondAddress), QLatin1String(ProcessCameraAddress)}, &s_strProblem);
}

bool CTestNetwork::isReady()
{
    return s_bReady;
}

QString CTestNetwork::problem()
{
    return s_strProblem;
}
