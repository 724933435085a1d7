// GrabberTest: a fixture with the library initialised, one fake camera and one grabber on it.
#pragma once

#include "fakecamera.h"
#include "framerecorder.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <memory>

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
