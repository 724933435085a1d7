// SPDX-License-Identifier: LGPL-2.1-or-later
// RecordingGrabber: the test double of the grabber library. It records every call with its
// arguments, answers as a test scripts it, and fires the registered callbacks from a thread
// of its own.
#pragma once

#include "callbackthread.h"
#include "tisgrabber.h"

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class RecordingGrabber {
public:
    struct Range {
        int32_t nMin;
        int32_t nMax;
    };
    struct ImageDescription {
        int32_t nWidth;
        int32_t nHeight;
        int32_t nBitsPerPixel;
        int32_t nColorFormat;
    };

    // The one instance behind the library's functions; reset() between tests.
    static RecordingGrabber& instance();

    void reset();

    // Calls in the order they were made, as text: "IC_SetCameraProperty(g1, 4, 500)".
    // Grabbers print as g1, g2, ... in order of creation; pointers by the name given with
    // name(), other non-null pointers as "ptr", strings quoted.
    std::vector<std::string> calls() const;
    std::vector<std::string> callsOf(const std::string& strFunction) const;
    void clearCalls();
    void name(const void* pPointer, const std::string& strName);
    // Runs with the text of each call as it is made, on the calling thread, outside the lock.
    void setCallHook(std::function<void(const std::string&)> hook);
    template <typename F>
    void nameFunction(F* pFunction, const std::string& strName)
    {
        name(reinterpret_cast<const void*>(pFunction), strName);
    }

    // Every later call of the function answers nValue; answerOnce() queues answers that come
    // first. Unscripted calls answer 1. IC_CreateGrabber answering 0 gives a null grabber.
    void answer(const std::string& strFunction, int32_t nValue);
    void answerOnce(const std::string& strFunction, int32_t nValue);

    // Devices for IC_GetDeviceCount and IC_GetUniqueNamefromList; a missing name answers null.
    void setDevices(std::vector<std::optional<std::string>> lstNames);
    void setDeviceCount(int32_t nCount);

    // What the range queries and the image description write; nullopt writes nothing.
    void setCameraRange(std::optional<Range> range);
    void setVideoRange(std::optional<Range> range);
    void setImageDescription(std::optional<ImageDescription> description);

    HGRABBER grabber(int nNumber) const; // the grabber printed as g<nNumber>

    // Fire the callbacks registered for the grabber, with the user data registered with them,
    // on the double's callback thread. The future is ready once the callback has returned.
    std::future<void> fireFrame(HGRABBER hGrabber, uint8_t* pData, uint32_t nFrameNumber);
    std::future<void> fireDeviceLost(HGRABBER hGrabber);
    // The same callbacks, with a handle and user data of the test's choice.
    std::future<void> fireFrameAs(HGRABBER hGrabber, uint8_t* pData, uint32_t nFrameNumber, void* pUserData);
    std::future<void> fireDeviceLostAs(HGRABBER hGrabber, void* pUserData);
    std::thread::id callbackThreadId() const;

    // Entry points of the library functions.
    int32_t call(const std::string& strFunction, const std::string& strArguments);
    HGRABBER createGrabber();
    void registerCallbacks(HGRABBER hGrabber, FRAME_READY_CALLBACK cbFrame, void* pFrameData,
                           DEVICE_LOST_CALLBACK cbLost, void* pLostData);
    int32_t deviceCount();
    const char* deviceName(int32_t nIndex);
    std::optional<Range> cameraRange();
    std::optional<Range> videoRange();
    std::optional<ImageDescription> imageDescription();
    std::string describe(const void* pPointer) const;
    std::string describe(HGRABBER hGrabber) const;

private:
    struct Registration {
        FRAME_READY_CALLBACK cbFrame = nullptr;
        void* pFrameData = nullptr;
        DEVICE_LOST_CALLBACK cbLost = nullptr;
        void* pLostData = nullptr;
    };

    RecordingGrabber();
    Registration registrationOf(HGRABBER hGrabber) const;

    mutable std::mutex m_mutex; // guards everything below; host and callback threads call in
    std::vector<std::string> m_lstCalls;
    std::function<void(const std::string&)> m_callHook;
    std::map<const void*, std::string> m_mapNames;
    std::map<std::string, int32_t> m_mapAnswers;
    std::map<std::string, std::deque<int32_t>> m_mapAnswersOnce;
    std::vector<std::optional<std::string>> m_lstDevices;
    std::optional<int32_t> m_nDeviceCount;
    std::optional<Range> m_cameraRange;
    std::optional<Range> m_videoRange;
    std::optional<ImageDescription> m_imageDescription;
    std::vector<std::unique_ptr<char>> m_lstGrabbers; // distinct addresses, never dereferenced
    std::map<HGRABBER, Registration> m_mapRegistrations;
    Registration m_lastRegistration;
    std::unique_ptr<CallbackThread> m_pCallbackThread;
};
