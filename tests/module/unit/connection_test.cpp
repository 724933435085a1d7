// SPDX-License-Identifier: LGPL-2.1-or-later
// Device connection: open, close and the device list, against the recording double.
#include "modulefixture.h"

#include <climits>

namespace {

// Runs one CCameraGige through open, close and device listing and compares the exact library calls
// and log lines that each step leaves behind. SetUp prepares the parameter record and the ranges
// the double reports, creates the camera without opening it, and empties the call record. Tests
// with several steps clear the calls, and where needed the log, between them, so an expected list
// covers one step only. Grabber handles appear as g1, g2 in order of creation, which shows whether
// a handle was reused or replaced. The format mapping tests need no camera and stand apart from
// this fixture.
class Connection : public ModuleFixture {
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        // Both values must be non-zero and inside the ranges below: 0 would switch to automatic
        // control, and a gain outside 0 to 100 would drop the set call that the expected list
        // contains.
        m_param.nExposure = 500;
        m_param.nGain = 10;
        Grabber().setCameraRange(RecordingGrabber::Range{1, 100000});
        Grabber().setVideoRange(RecordingGrabber::Range{0, 100});
        m_pCamera = Create();
        // The addresses belong to the camera's own fields, so they can be named only after Create.
        // The gain bounds get no name here and appear as ptr in the recorded calls.
        Grabber().name(&m_pCamera->m_nExposureMin, "&min");
        Grabber().name(&m_pCamera->m_nExposureMax, "&max");
        Grabber().clearCalls();
    }

    // The calls of a successful open after the device has opened, on grabber g<n>.
    static std::vector<std::string> CallsAfterDeviceOpen(const std::string& g)
    {
        // The 500 and 10 below repeat the record values from SetUp, so this list fits only an open
        // with those values. A test that changes exposure or gain has to spell out its own
        // sequence.
        return {"IC_SetCallbacks(" + g + ", FrameReadyCallback, camera, DeviceLostCallback, camera)",
                "IC_EnableAutoCameraProperty(" + g + ", 4, 0)",
                "IC_CameraPropertyGetRange(" + g + ", 4, &min, &max)",
                "IC_SetCameraProperty(" + g + ", 4, 500)",
                "IC_EnableAutoVideoProperty(" + g + ", 9, 0)",
                "IC_VideoPropertyGetRange(" + g + ", 9, ptr, ptr)",
                "IC_SetVideoProperty(" + g + ", 9, 10)",
                "IC_SetFormat(" + g + ", 0)"};
    }
    // The first list is taken by value, so appending changes only the local copy and callers can
    // pass a braced list.
    static std::vector<std::string> Concat(std::vector<std::string> lstA, const std::vector<std::string>& lstB)
    {
        lstA.insert(lstA.end(), lstB.begin(), lstB.end());
        return lstA;
    }

    CCameraGige* m_pCamera = nullptr;
};

// Catches an open that reads through a missing record.
TEST_F(Connection, OpenWithoutRecordAnswersZeroSilently)
{
    m_pCamera->m_pParam = nullptr;
    EXPECT_EQ(m_pCamera->IOpenCamera(), 0);
    // Put back before the expectations, so the camera does not leave the test without its record
    // whatever they find.
    m_pCamera->m_pParam = &m_param;
    // Not even a grabber is created, so the record has to be tested before the first library call.
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), IsEmpty());
}

// Catches a successful open that misses a step or takes them in another order.
TEST_F(Connection, OpenFromNoGrabberCreatesOpensRegistersAppliesAndSetsTheFormat)
{
    EXPECT_EQ(m_pCamera->IOpenCamera(), 1);
    EXPECT_EQ(Grabber().calls(),
              Concat({"IC_CreateGrabber()", "IC_OpenDevByUniqueName(g1, \"Aravis-Fake-GV01\")"}, CallsAfterDeviceOpen("g1")));
    EXPECT_THAT(m_log.texts(), ElementsAre("open gige device success"));
    EXPECT_TRUE(m_pCamera->m_bOpened);
    EXPECT_EQ(m_pCamera->m_hGrabber.load(), Grabber().grabber(1));
    EXPECT_EQ(m_pCamera->m_nImageFormat, VxImageFormat_GRAY8);
    // The double's exposure range of 1 to 100000 arrives here through the two pointers passed to
    // the range query.
    EXPECT_EQ(m_pCamera->m_nExposureMin, 1);
    EXPECT_EQ(m_pCamera->m_nExposureMax, 100000);
    // INT_MAX is the start value of both caches. As it differs from 500 and 10, the first null
    // IUpdateParam after an open still applies both values.
    EXPECT_EQ(m_pCamera->m_nLastExposure, INT_MAX); // the open does not fill the update caches
    EXPECT_EQ(m_pCamera->m_nLastGain, INT_MAX);
}

// Catches an open of an open camera that applies anything again.
TEST_F(Connection, OpenOfAnOpenCameraAnswersOneAndDoesNothing)
{
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    Grabber().clearCalls();
    m_log.clear();
    EXPECT_EQ(m_pCamera->IOpenCamera(), 1);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), IsEmpty());
}

// Catches a failed creation that leaves a handle behind or is not retried.
TEST_F(Connection, FailedGrabberCreationIsLoggedAndRetriedOnTheNextOpen)
{
    // The prepared answer serves one call only, so the second open below gets a grabber without
    // further setup.
    Grabber().answerOnce("IC_CreateGrabber", 0);
    EXPECT_EQ(m_pCamera->IOpenCamera(), 0);
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_CreateGrabber()"));
    EXPECT_THAT(m_log.texts(), ElementsAre("create grabber fail"));
    EXPECT_EQ(m_pCamera->m_hGrabber.load(), nullptr);
    EXPECT_FALSE(m_pCamera->m_bOpened);

    Grabber().clearCalls();
    EXPECT_EQ(m_pCamera->IOpenCamera(), 1);
    // No handle was kept, so the retry has to begin with creation, unlike the retry after a failed
    // device open.
    EXPECT_EQ(Grabber().calls().front(), "IC_CreateGrabber()");
}

class ConnectionOpenAnswer : public Connection, public ::testing::WithParamInterface<int32_t> {};

// Catches an answer other than 1 taken for success, and a grabber not kept for the next try.
TEST_P(ConnectionOpenAnswer, FailedDeviceOpenKeepsTheGrabberForTheNextAttempt)
{
    Grabber().answerOnce("IC_OpenDevByUniqueName", GetParam());
    EXPECT_EQ(m_pCamera->IOpenCamera(), 0);
    // The sequence ends at the refused device: no callback is registered and no property is
    // touched.
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_CreateGrabber()", "IC_OpenDevByUniqueName(g1, \"Aravis-Fake-GV01\")"));
    EXPECT_THAT(m_log.texts(), ElementsAre("open device fail, device name:Aravis-Fake-GV01"));
    EXPECT_EQ(m_pCamera->m_hGrabber.load(), Grabber().grabber(1));
    EXPECT_FALSE(m_pCamera->m_bOpened);

    Grabber().clearCalls();
    m_log.clear();
    EXPECT_EQ(m_pCamera->IOpenCamera(), 1);
    // The retry starts at the device open and still names g1, which proves that the first grabber
    // was reused.
    EXPECT_EQ(Grabber().calls(), Concat({"IC_OpenDevByUniqueName(g1, \"Aravis-Fake-GV01\")"}, CallsAfterDeviceOpen("g1")));
    EXPECT_THAT(m_log.texts(), ElementsAre("open gige device success"));
}

// Only 1 counts as success. The value -1 would pass a test for non-zero, and 2 would pass a test
// for greater than zero as well.
INSTANTIATE_TEST_SUITE_P(Answers, ConnectionOpenAnswer, ::testing::Values(0, -1, 2),
    [](const ::testing::TestParamInfo<int32_t>& p) {
        // Test names may not contain a minus sign, so -1 becomes Minus1.
        return p.param < 0 ? "Minus" + std::to_string(-p.param) : std::to_string(p.param);
    });

// Catches a device name used as the format of the failure line.
TEST_F(Connection, DeviceNameInTheFailureLineIsTextNotFormat)
{
    // Used as a format, this name would make the logger look for arguments that were not passed,
    // and %n would even write through one.
    m_param.strCameraName = QStringLiteral("%s%n");
    Grabber().answerOnce("IC_OpenDevByUniqueName", 0);
    EXPECT_EQ(m_pCamera->IOpenCamera(), 0);
    EXPECT_THAT(m_log.texts(), ElementsAre("open device fail, device name:%s%n"));
}

// Catches an open whose result depends on answers that are not tested.
TEST_F(Connection, RefusedCallbacksAndFormatStillGiveAnOpenCamera)
{
    Grabber().answer("IC_SetCallbacks", 0);
    Grabber().answer("IC_SetFormat", 0);
    EXPECT_EQ(m_pCamera->IOpenCamera(), 1);
    EXPECT_TRUE(m_pCamera->m_bOpened);
    EXPECT_THAT(m_log.texts(), ElementsAre("open gige device success"));
}

// Catches a reopen that reuses the dropped grabber.
TEST_F(Connection, OpenCloseOpenWorksOnANewGrabber)
{
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    m_pCamera->ICloseCamera();
    Grabber().clearCalls();
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    // Closing dropped g1, so the callbacks, properties and format all have to be set again on g2.
    EXPECT_EQ(Grabber().calls(),
              Concat({"IC_CreateGrabber()", "IC_OpenDevByUniqueName(g2, \"Aravis-Fake-GV01\")"}, CallsAfterDeviceOpen("g2")));
    EXPECT_EQ(m_pCamera->m_hGrabber.load(), Grabber().grabber(2));
}

// Catches automatic control not switched on for zero values at open.
TEST_F(Connection, OpenWithZeroExposureAndGainSwitchesBothToAutomatic)
{
    m_param.nExposure = 0;
    m_param.nGain = 0;
    m_param.nImageFormat = VxImageFormat_GRAY16;
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    // Six calls instead of the usual ten: automatic control needs neither the two range queries
    // nor the two set calls.
    EXPECT_THAT(Grabber().calls(),
                ElementsAre("IC_CreateGrabber()", "IC_OpenDevByUniqueName(g1, \"Aravis-Fake-GV01\")",
                            "IC_SetCallbacks(g1, FrameReadyCallback, camera, DeviceLostCallback, camera)",
                            "IC_EnableAutoCameraProperty(g1, 4, 1)", "IC_EnableAutoVideoProperty(g1, 9, 1)",
                            "IC_SetFormat(g1, 0)"));
    // The camera keeps the record's own format, while the library received 0, the same colour
    // format as for GRAY8.
    EXPECT_EQ(m_pCamera->m_nImageFormat, VxImageFormat_GRAY16);
}

struct MapCase {
    int32_t nImageFormat;
    int32_t nColorFormat;
};

class ImageFormatMapping : public ::testing::TestWithParam<MapCase> {};

// Catches a wrong colour format, GRAY16 mapped to Y16 among them.
TEST_P(ImageFormatMapping, MapsToTheLibraryColourFormat)
{
    EXPECT_EQ(MapImageFormat(GetParam().nImageFormat), GetParam().nColorFormat);
}

// Formats 1 and 4 share colour format 0, 2 gives 1 and 3 gives 2. The remaining inputs expect 5,
// including -1 and INT_MAX, so a plain array lookup without a bounds test would not do.
INSTANTIATE_TEST_SUITE_P(Table, ImageFormatMapping,
    ::testing::Values(MapCase{0, 5}, MapCase{1, 0}, MapCase{2, 1}, MapCase{3, 2}, MapCase{4, 0}, MapCase{5, 5},
                      MapCase{11, 5}, MapCase{12, 5}, MapCase{6, 5}, MapCase{13, 5}, MapCase{-1, 5},
                      MapCase{INT_MAX, 5}),
    [](const ::testing::TestParamInfo<MapCase>& p) {
        const int32_t n = p.param.nImageFormat;
        // Every negative format is named Minus1, so a second negative case would need its own
        // name, because names within a suite must be unique.
        return n < 0 ? std::string("Minus1") : n == INT_MAX ? std::string("IntMax") : "Format" + std::to_string(n);
    });

class ConnectionClose : public Connection {};

// Catches a close that skips its stop call, closes what is not open, or forgets its line.
TEST_F(ConnectionClose, CloseWithoutGrabberOnlyLogs)
{
    m_pCamera->ICloseCamera();
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), ElementsAre("ICloseCamera"));
}

// The camera is half connected here: it has a grabber but no open device. The stop depends on the
// grabber alone, the device close on m_bOpened, and the handle stays for the next open.
TEST_F(ConnectionClose, CloseAfterFailedDeviceOpenStopsAndKeepsTheGrabber)
{
    Grabber().answerOnce("IC_OpenDevByUniqueName", 0);
    ASSERT_EQ(m_pCamera->IOpenCamera(), 0);
    Grabber().clearCalls();
    m_log.clear();
    m_pCamera->ICloseCamera();
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_StopLive(g1)"));
    EXPECT_THAT(m_log.texts(), ElementsAre("ICloseCamera"));
    EXPECT_EQ(m_pCamera->m_hGrabber.load(), Grabber().grabber(1));
}

TEST_F(ConnectionClose, CloseOfAnOpenCameraClosesTheDeviceAndDropsTheGrabber)
{
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    Grabber().clearCalls();
    m_log.clear();
    m_pCamera->ICloseCamera();
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_StopLive(g1)", "IC_CloseVideoCaptureDevice(g1)"));
    EXPECT_THAT(m_log.texts(), ElementsAre("ICloseCamera"));
    EXPECT_FALSE(m_pCamera->m_bOpened);
    EXPECT_EQ(m_pCamera->m_hGrabber.load(), nullptr);

    Grabber().clearCalls();
    m_log.clear();
    // The first close set the handle to null, so a repeated close behaves as if there had never
    // been a grabber.
    m_pCamera->ICloseCamera();
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), ElementsAre("ICloseCamera"));
}

TEST_F(ConnectionClose, CloseOfARunningCameraStopsTwiceThenClosesTheDevice)
{
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    // The mode has to be set before the start, which makes it the active one.
    m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    Grabber().clearCalls();
    m_log.clear();
    m_pCamera->ICloseCamera();
    // One stop more than for an open but idle camera: ending the acquisition stops the grabber,
    // and the close then issues its own stop before it closes the device.
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_StopLive(g1)", "IC_StopLive(g1)", "IC_CloseVideoCaptureDevice(g1)"));
    EXPECT_THAT(m_log.texts(), ElementsAre("ICloseCamera"));
    EXPECT_FALSE(m_pCamera->m_bRunning);
    EXPECT_EQ(m_pCamera->m_nActiveTriggerMode, 0);
    EXPECT_FALSE(m_pCamera->m_bOpened);
    EXPECT_EQ(m_pCamera->m_hGrabber.load(), nullptr);
}

class DeviceList : public Connection {};

// Catches names out of index order, a count taken as unsigned, or a null name dropped.
TEST_F(DeviceList, NamesComeInIndexOrderAndANullNameIsEmpty)
{
    Grabber().setDevices({std::string("cam-a"), std::nullopt, std::string("cam-c")});
    const QList<QString> lstNames = m_pCamera->IGetCameraList();
    // QString treats null and empty as equal, so this checks that the entry keeps its place, not
    // which of the two it is.
    EXPECT_EQ(lstNames, (QList<QString>{QStringLiteral("cam-a"), QString(), QStringLiteral("cam-c")}));
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_GetDeviceCount()", "IC_GetUniqueNamefromList(0)",
                                               "IC_GetUniqueNamefromList(1)", "IC_GetUniqueNamefromList(2)"));
    EXPECT_THAT(m_log.texts(), IsEmpty());
}

class DeviceListCount : public DeviceList, public ::testing::WithParamInterface<int32_t> {};

// Catches a negative error answer walked as a count.
TEST_P(DeviceListCount, NoPositiveCountGivesAnEmptyList)
{
    Grabber().setDevices({std::string("cam-a")});
    // The count is overridden while one name stays listed, so any walk of the list would show up
    // as a name call. Taken as unsigned, -1 would mean 4294967295 devices.
    Grabber().setDeviceCount(GetParam());
    EXPECT_TRUE(m_pCamera->IGetCameraList().isEmpty());
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_GetDeviceCount()"));
}

INSTANTIATE_TEST_SUITE_P(Counts, DeviceListCount, ::testing::Values(0, -1),
    [](const ::testing::TestParamInfo<int32_t>& p) { return p.param < 0 ? "Minus1" : "Zero"; });

// Catches names read in another encoding than UTF-8.
TEST_F(DeviceList, NamesAreReadAsUtf8)
{
    // The bytes C3 9C form the single character U+00DC, and E4 B8 9C form U+4E1C. Read as Latin-1
    // they would give five characters instead of two.
    Grabber().setDevices({std::string("Kamera-\xC3\x9C-\xE4\xB8\x9C")});
    EXPECT_EQ(m_pCamera->IGetCameraList(), (QList<QString>{QString::fromUtf8(u8"Kamera-\u00DC-\u4E1C")}));
}

// Catches a list that depends on the camera's own connection.
TEST_F(DeviceList, SameAnswerBeforeOpenWhileOpenAndAfterClose)
{
    Grabber().setDevices({std::string("cam-a"), std::string("cam-b"), std::string("cam-c")});
    const QList<QString> lstBefore = m_pCamera->IGetCameraList();
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    const QList<QString> lstOpen = m_pCamera->IGetCameraList();
    m_pCamera->ICloseCamera();
    const QList<QString> lstAfter = m_pCamera->IGetCameraList();
    // Without this size check, three empty lists would also compare equal and the test would pass.
    EXPECT_EQ(lstBefore.size(), 3);
    EXPECT_EQ(lstOpen, lstBefore);
    EXPECT_EQ(lstAfter, lstBefore);
}

} // namespace
