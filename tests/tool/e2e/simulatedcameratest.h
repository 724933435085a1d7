// SPDX-License-Identifier: LGPL-2.1-or-later
// SimulatedCameraTest: the fixture of every test that needs a camera: one simulated camera on its own address.
#pragma once

#include "simulatedcamera.h"
#include "testnetwork.h"
#include "vxcamrun.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The camera's size is set unlike the fake camera's default and unlike itself turned
// around, so a frame saved with the wrong geometry shows.
class SimulatedCameraTest : public ::testing::Test {
protected:
    static constexpr uint32_t Width = 320;
    static constexpr uint32_t Height = 240;

    void SetUp() override;

    QString deviceName() const { return m_pCamera->deviceId(); }
    QString outputPath(const QString& name) const { return m_dir.filePath(name); }

    std::unique_ptr<CSimulatedCamera> m_pCamera;
    QTemporaryDir m_dir;
};

// Skips a test that needs cameras where the system gives the tests no private network.
#define REQUIRE_TEST_NETWORK()                                                                      \
    do {                                                                                            \
        if (!CTestNetwork::isReady())                                                               \
            GTEST_SKIP() << "no private network for simulated cameras: "                            \
                         << CTestNetwork::problem().toStdString();                                  \
    } while (false)
