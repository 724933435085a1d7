// SPDX-License-Identifier: LGPL-2.1-or-later
// SimulatedCameraTest: the camera started before each test and stopped after it.
#include "simulatedcameratest.h"

#include "testnetwork.h"

void SimulatedCameraTest::SetUp()
{
    REQUIRE_TEST_NETWORK();
    m_pCamera = std::make_unique<CSimulatedCamera>(QLatin1String(CTestNetwork::FirstAddress), QStringLiteral("E2E01"));
    ASSERT_TRUE(m_pCamera->isRunning());
    m_pCamera->setGeometry(Width, Height);
    m_pCamera->setTriggerFrequency(200.0);
}
