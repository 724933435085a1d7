// SPDX-License-Identifier: LGPL-2.1-or-later
// GrabberTest: a fixture with the library initialised, one fake camera and one grabber on it; and that set-up for fixtures of their own.
#pragma once

#include "fakecamera.h"
#include "fakecameraprocess.h"
#include "framerecorder.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// For a fixture with its own camera address: starts the camera with the given image size,
// initialises the library and makes a grabber; a fatal failure where any of it fails.
void startCameraAndGrabber(const char* szAddress, const char* szSerial, uint32_t nWidth, uint32_t nHeight,
                           std::unique_ptr<FakeCamera>& pCamera, HGRABBER& hGrabber);

// For a fixture on a camera in a process of its own, which the test may kill or freeze: gives
// the loopback the address, initialises the library and starts the camera; a fatal failure
// where any of it fails.
void startCameraProcess(const char* szAddress, const char* szSerial, std::unique_ptr<FakeCameraProcess>& pCamera);

// Every test of a binary runs in a process of its own, and tests that share an address are
// locked against each other in ctest; the fixture's camera is the first of the addresses.
class GrabberTest : public ::testing::Test {
protected:
    static constexpr const char* kAddress = "127.0.0.11";
    static constexpr const char* kSerial = "VXLIB11";

    void SetUp() override;
    void TearDown() override;

    // Opens the fixture's camera in the fixture's grabber with the recorder attached.
    void openCamera();

    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
};
