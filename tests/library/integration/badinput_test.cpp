// SPDX-License-Identifier: LGPL-2.1-or-later
// Bad input: every call with null, unknown and deviceless handles, bad names and bad arguments.
#include "grabberfixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

// Empty callbacks: the SetCallbacks row only needs functions of the right signature to register.
void onFrame(HGRABBER, uint8_t*, uint32_t, void*) {}
void onLost(HGRABBER, void*) {}

// One library call with its arguments fixed, so that the handle is the only thing a test varies.
struct Call {
    const char* szName;
    std::function<int32_t(HGRABBER)> invoke;
    // What a grabber without a device answers; null and unknown handles always get IC_ERROR.
    int32_t nWithoutDevice;
};

// Takes whatever the description and range calls write; no test reads it, so one variable can
// serve several places at once. Its address also stands in as the unknown handle.
int32_t nSink = 0;

// Three rows expect success without a device: Open, which brings the device itself, and
// SetCallbacks and SetContinuousMode, which have to work before one is opened. The Open row
// succeeds only while a camera of exactly that name can be found, so the literal has to match a
// running fake camera.
const Call kCalls[] = {
    {"Open", [](HGRABBER h) { return IC_OpenDevByUniqueName(h, "Aravis-Fake-VXLIB11"); }, IC_SUCCESS},
    {"Close", [](HGRABBER h) { return IC_CloseVideoCaptureDevice(h); }, IC_ERROR},
    {"SetCallbacks", [](HGRABBER h) { return IC_SetCallbacks(h, onFrame, nullptr, onLost, nullptr); }, IC_SUCCESS},
    {"SetFormat", [](HGRABBER h) { return IC_SetFormat(h, IC_COLORFORMAT_Y800); }, IC_ERROR},
    {"GetImageDescription", [](HGRABBER h) { return IC_GetImageDescription(h, &nSink, &nSink, &nSink, &nSink); }, IC_ERROR},
    {"EnableTrigger", [](HGRABBER h) { return IC_EnableTrigger(h, 1); }, IC_ERROR},
    {"SetContinuousMode", [](HGRABBER h) { return IC_SetContinuousMode(h, 0); }, IC_SUCCESS},
    {"StartLive", [](HGRABBER h) { return IC_StartLive(h, 0); }, IC_ERROR},
    {"StopLive", [](HGRABBER h) { return IC_StopLive(h); }, IC_ERROR},
    {"SoftwareTrigger", [](HGRABBER h) { return IC_SoftwareTrigger(h); }, IC_ERROR},
    {"EnableAutoCameraProperty", [](HGRABBER h) { return IC_EnableAutoCameraProperty(h, IC_CAMERA_PROPERTY_EXPOSURE, 1); }, IC_ERROR},
    {"CameraPropertyGetRange", [](HGRABBER h) { return IC_CameraPropertyGetRange(h, IC_CAMERA_PROPERTY_EXPOSURE, &nSink, &nSink); }, IC_ERROR},
    {"SetCameraProperty", [](HGRABBER h) { return IC_SetCameraProperty(h, IC_CAMERA_PROPERTY_EXPOSURE, 100); }, IC_ERROR},
    {"EnableAutoVideoProperty", [](HGRABBER h) { return IC_EnableAutoVideoProperty(h, IC_VIDEO_PROPERTY_GAIN, 1); }, IC_ERROR},
    {"VideoPropertyGetRange", [](HGRABBER h) { return IC_VideoPropertyGetRange(h, IC_VIDEO_PROPERTY_GAIN, &nSink, &nSink); }, IC_ERROR},
    {"SetVideoProperty", [](HGRABBER h) { return IC_SetVideoProperty(h, IC_VIDEO_PROPERTY_GAIN, 1); }, IC_ERROR},
};

// ClosedAndDropped is a grabber whose device was opened, run and closed, as the module leaves
// it; NextToBeGiven the number the next IC_CreateGrabber would hand out.
enum class HandleKind { Null, Unknown, NextToBeGiven, WithoutDevice, ClosedAndDropped };

// Builds names such as Open_NullHandle. The array is indexed by the enum's value, so its order
// must follow HandleKind, and a new kind needs an entry here or the index runs past the end.
std::string callName(const ::testing::TestParamInfo<std::tuple<Call, HandleKind>>& info)
{
    const char* aszKinds[] = {"NullHandle", "UnknownHandle", "NextToBeGiven", "WithoutDevice", "ClosedAndDropped"};
    return std::string(std::get<0>(info.param).szName) + "_" + aszKinds[static_cast<int>(std::get<1>(info.param))];
}

}

// The fixture supplies the grabber and the camera, the parameter a pair of call and handle kind.
class BadHandleTest : public GrabberTest, public ::testing::WithParamInterface<std::tuple<Call, HandleKind>> {};

// Catches a call that dereferences a handle it did not check, that accepts a number not given
// out yet, or that acts without a device, also on a grabber the library reclaimed after its close.
TEST_P(BadHandleTest, AnswersFailureWithoutCrashing)
{
    const auto& [call, kind] = GetParam();
    switch (kind) {
    case HandleKind::Null:
        EXPECT_EQ(call.invoke(nullptr), IC_ERROR);
        break;
    case HandleKind::Unknown:
        // A real, non-null address that no IC_CreateGrabber returned, so a null check alone does
        // not reject it.
        EXPECT_EQ(call.invoke(reinterpret_cast<HGRABBER>(&nSink)), IC_ERROR);
        break;
    case HandleKind::NextToBeGiven:
        // Treats handles as consecutive numbers: if the fixture's grabber is 7, this passes 8. A
        // library that only compares against an upper bound and is off by one would accept it.
        EXPECT_EQ(call.invoke(reinterpret_cast<HGRABBER>(reinterpret_cast<uintptr_t>(m_hGrabber) + 1)), IC_ERROR);
        break;
    case HandleKind::WithoutDevice:
        EXPECT_EQ(call.invoke(m_hGrabber), call.nWithoutDevice);
        break;
    case HandleKind::ClosedAndDropped:
        // The device is closed while still live, with no IC_StopLive before it. Afterwards the
        // grabber must answer just as one that never had a device, so the Open row also checks
        // that a closed grabber can be opened again.
        openCamera();
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_SUCCESS);
        EXPECT_EQ(call.invoke(m_hGrabber), call.nWithoutDevice);
        break;
    }
}

// Combine pairs each call with each kind: 16 calls by 5 kinds give 80 tests. A row added to kCalls
// is therefore tested against all five kinds at once.
INSTANTIATE_TEST_SUITE_P(EveryCall, BadHandleTest,
                         ::testing::Combine(::testing::ValuesIn(kCalls),
                                            ::testing::Values(HandleKind::Null, HandleKind::Unknown, HandleKind::NextToBeGiven,
                                                              HandleKind::WithoutDevice, HandleKind::ClosedAndDropped)),
                         callName);

namespace {

// bNull exists because a std::string cannot hold a null pointer; when it is set, strDeviceName is
// ignored.
struct NameCase {
    const char* szName;
    std::string strDeviceName;
    bool bNull;
};

// ControlCharacters is the name from the Open row with a newline and a tab appended, so a lookup
// that trims its input or compares only the beginning would find the camera and fail the test.
const NameCase kNameCases[] = {
    {"Null", "", true},
    {"Empty", "", false},
    {"TenThousandCharacters", std::string(10000, 'A'), false},
    {"NonAsciiUtf8", "Aravis-Fake-K\xc3\xa4mera-\xc3\x9c", false},
    {"InvalidUtf8", "\xff\xfe\xfd", false},
    {"ControlCharacters", "Aravis-Fake-VXLIB11\n\t", false},
};

}

class BadNameTest : public GrabberTest, public ::testing::WithParamInterface<NameCase> {};

// Catches an empty name opening the first device Aravis finds, and names that crash the open.
TEST_P(BadNameTest, OpenFailsAndTheGrabberStaysUsable)
{
    const NameCase& nameCase = GetParam();
    // Both opens use the same grabber, so the second one shows that the refused name left nothing
    // behind that blocks a proper open.
    EXPECT_EQ(IC_OpenDevByUniqueName(m_hGrabber, nameCase.bNull ? nullptr : nameCase.strDeviceName.c_str()), IC_ERROR);
    EXPECT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
}

// GoogleTest builds the test name from szName, so it must be unique within the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, BadNameTest, ::testing::ValuesIn(kNameCases),
                         [](const ::testing::TestParamInfo<NameCase>& testInfo) { return testInfo.param.szName; });

namespace {

// Has no field for the expected answer, unlike Call, because every row must give IC_ERROR.
struct ArgumentCase {
    const char* szName;
    std::function<int32_t(HGRABBER)> invoke;
};

// The two rows with a property of the wrong family pass an id that is valid for the other set of
// calls, so checking that the id is known somewhere is not enough. ContinuousModeOne differs from
// the accepted call in kCalls only in its argument, 1 instead of 0.
const ArgumentCase kArgumentCases[] = {
    {"DescriptionWithNullPlaces", [](HGRABBER h) { return IC_GetImageDescription(h, nullptr, nullptr, nullptr, nullptr); }},
    {"DescriptionWithOneNullPlace", [](HGRABBER h) { return IC_GetImageDescription(h, &nSink, &nSink, nullptr, &nSink); }},
    {"CameraRangeWithNullPlaces", [](HGRABBER h) { return IC_CameraPropertyGetRange(h, IC_CAMERA_PROPERTY_EXPOSURE, nullptr, nullptr); }},
    {"VideoRangeWithNullPlaces", [](HGRABBER h) { return IC_VideoPropertyGetRange(h, IC_VIDEO_PROPERTY_GAIN, &nSink, nullptr); }},
    {"GainAsCameraProperty", [](HGRABBER h) { return IC_SetCameraProperty(h, IC_VIDEO_PROPERTY_GAIN, 1); }},
    {"ExposureAsVideoProperty", [](HGRABBER h) { return IC_VideoPropertyGetRange(h, IC_CAMERA_PROPERTY_EXPOSURE, &nSink, &nSink); }},
    {"PropertyZero", [](HGRABBER h) { return IC_EnableAutoCameraProperty(h, 0, 1); }},
    {"PropertyNegative", [](HGRABBER h) { return IC_SetVideoProperty(h, -1, 1); }},
    {"ContinuousModeOne", [](HGRABBER h) { return IC_SetContinuousMode(h, 1); }},
    {"ColourFormatNegative", [](HGRABBER h) { return IC_SetFormat(h, -1); }},
};

}

class BadArgumentTest : public GrabberTest, public ::testing::WithParamInterface<ArgumentCase> {};

// Catches null places written through and unknown property ids mapped onto some feature.
TEST_P(BadArgumentTest, AnswersFailureOnAnOpenDevice)
{
    // The device has to be open first: without one, calls such as IC_SetFormat answer IC_ERROR
    // whatever their arguments, and the test would pass without reaching the argument check.
    openCamera();
    EXPECT_EQ(GetParam().invoke(m_hGrabber), IC_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadArgumentTest, ::testing::ValuesIn(kArgumentCases),
                         [](const ::testing::TestParamInfo<ArgumentCase>& testInfo) { return testInfo.param.szName; });
