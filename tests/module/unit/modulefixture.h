// SPDX-License-Identifier: LGPL-2.1-or-later
// ModuleFixture: the module's object code on the recording double, with log capture and an
// observer that records what it sees inside each delivery.
#pragma once

#include "cameragige.h"
#include "frameseen.h"
#include "logcapture.h"
#include "recordinggrabber.h"
#include "recordingobserver.h"
#include "vxcamgige.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ModuleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Grabber().reset();
        g_bSdkReady = false;
        Grabber().nameFunction(&CCameraGige::FrameReadyCallback, "FrameReadyCallback");
        Grabber().nameFunction(&CCameraGige::DeviceLostCallback, "DeviceLostCallback");
        m_param.strCameraName = QStringLiteral("Aravis-Fake-GV01");
        m_param.nImageFormat = VxImageFormat_GRAY8;
    }

    void TearDown() override
    {
        // The hooks refer to the test's locals, which are gone by now.
        Grabber().setCallHook(nullptr);
        m_observer.setOnFrame(nullptr);
        for (ICameraObject* pCamera : m_lstCreated)
            Camera_Delete(pCamera);
        Grabber().reset();
        EXPECT_TRUE(g_lstCameras.isEmpty()) << "a test left a camera registered";
    }

    static RecordingGrabber& Grabber() { return RecordingGrabber::instance(); }

    // A registered camera, deleted at the end of the test unless the test takes it back.
    CCameraGige* Create(ICameraObserver* pObserver)
    {
        ICameraObject* pCamera = Camera_Create(&m_param, pObserver);
        if (pCamera != nullptr) {
            m_lstCreated.push_back(pCamera);
            Grabber().name(pCamera, "camera");
        }
        return static_cast<CCameraGige*>(pCamera);
    }
    CCameraGige* Create() { return Create(&m_observer); }

    void Forget(ICameraObject* pCamera)
    {
        m_lstCreated.erase(std::remove(m_lstCreated.begin(), m_lstCreated.end(), pCamera), m_lstCreated.end());
    }

    // A camera whose device is open, with the calls up to here forgotten.
    CCameraGige* CreateOpen()
    {
        CCameraGige* pCamera = Create();
        EXPECT_EQ(pCamera->IOpenCamera(), 1);
        Grabber().clearCalls();
        m_log.clear();
        return pCamera;
    }

    CCameraGige* CreateRunning(int32_t nMode)
    {
        CCameraGige* pCamera = CreateOpen();
        pCamera->m_nTriggerMode = nMode;
        EXPECT_EQ(pCamera->IStartCamera(), 1);
        Grabber().clearCalls();
        m_log.clear();
        return pCamera;
    }

    CameraParam m_param;
    RecordingObserver m_observer;
    LogCapture m_log;
    std::vector<ICameraObject*> m_lstCreated;
};

using ::testing::ElementsAre;
using ::testing::IsEmpty;
