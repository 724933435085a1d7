// SPDX-License-Identifier: LGPL-2.1-or-later
// RecordingGrabber and the grabber library's functions on top of it.
#include "recordinggrabber.h"

#include <sstream>

// Stands in for the grabber library: the C functions at the end turn each call into text such as
// IC_StartLive(g1, 0), and call() records it and picks the answer. A test scripts answers,
// devices, ranges and the image description beforehand, then reads the calls back. The fire
// methods work the other way, running the registered callbacks on the double's own thread. One
// process-wide instance holds all of this behind m_mutex, because the C functions have no object
// to carry it, so scripted state lasts from one test to the next until reset().
RecordingGrabber& RecordingGrabber::instance()
{
    static RecordingGrabber s_instance;
    return s_instance;
}

RecordingGrabber::RecordingGrabber()
    : m_pCallbackThread(std::make_unique<CallbackThread>())
{
}

// Must not run on the callback thread, since destroying that thread joins it. Nothing may fire or
// ask for the thread's id meanwhile either, as there is no callback thread between the move and
// the last line.
void RecordingGrabber::reset()
{
    // Drains what is still queued before the state goes, outside the lock the callbacks need.
    std::unique_ptr<CallbackThread> pOld;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pOld = std::move(m_pCallbackThread);
    }
    pOld.reset();
    // Callbacks drained above still ran with the old hook, names and answers; whatever calls they
    // recorded are wiped here with the rest.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lstCalls.clear();
    m_mapNames.clear();
    m_callHook = nullptr;
    m_mapAnswers.clear();
    m_mapAnswersOnce.clear();
    m_lstDevices.clear();
    m_nDeviceCount.reset();
    m_cameraRange.reset();
    m_videoRange.reset();
    m_imageDescription.reset();
    // Frees the handles given out so far. A later grabber may get the same address, so handles
    // from before a reset must not be kept.
    m_lstGrabbers.clear();
    m_mapRegistrations.clear();
    m_lastRegistration = Registration();
    m_pCallbackThread = std::make_unique<CallbackThread>();
}

std::vector<std::string> RecordingGrabber::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lstCalls;
}

// The opening bracket is part of the comparison, so a name matches only as a whole: IC_EnableAuto
// does not find IC_EnableAutoCameraProperty(g1, 0, 1).
std::vector<std::string> RecordingGrabber::callsOf(const std::string& strFunction) const
{
    std::vector<std::string> lstMatching;
    for (const std::string& strCall : calls()) {
        if (strCall.compare(0, strFunction.size() + 1, strFunction + "(") == 0)
            lstMatching.push_back(strCall);
    }
    return lstMatching;
}

void RecordingGrabber::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lstCalls.clear();
}

void RecordingGrabber::name(const void* pPointer, const std::string& strName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapNames[pPointer] = strName;
}

void RecordingGrabber::setCallHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callHook = std::move(hook);
}

// Holds for every later call of the function until it is replaced or reset; answers queued with
// answerOnce go first.
void RecordingGrabber::answer(const std::string& strFunction, int32_t nValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapAnswers[strFunction] = nValue;
}

// Answers queue up in order. After answerOnce(f, 0), answerOnce(f, 2) and answer(f, 5), the calls
// of f return 0, 2, 5, 5 and so on.
void RecordingGrabber::answerOnce(const std::string& strFunction, int32_t nValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapAnswersOnce[strFunction].push_back(nValue);
}

// An empty optional is a device that is counted but whose name reads as null. Any count set
// earlier is dropped, so setDeviceCount has to come after this to take effect.
void RecordingGrabber::setDevices(std::vector<std::optional<std::string>> lstNames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lstDevices = std::move(lstNames);
    m_nDeviceCount.reset();
}

// Lets the count disagree with the list: with two names and a count of 5, IC_GetDeviceCount
// returns 5 while index 2 and above give a null name.
void RecordingGrabber::setDeviceCount(int32_t nCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nDeviceCount = nCount;
}

void RecordingGrabber::setCameraRange(std::optional<Range> range)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cameraRange = range;
}

void RecordingGrabber::setVideoRange(std::optional<Range> range)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_videoRange = range;
}

void RecordingGrabber::setImageDescription(std::optional<ImageDescription> description)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_imageDescription = description;
}

// Numbers start at 1 in order of creation and match the g1, g2 in the recorded calls. Zero,
// negative and too large numbers give null; the test for less than 1 comes first because the cast
// would turn a negative into a huge index.
HGRABBER RecordingGrabber::grabber(int nNumber) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nNumber < 1 || static_cast<size_t>(nNumber) > m_lstGrabbers.size())
        return nullptr;
    return reinterpret_cast<HGRABBER>(m_lstGrabbers[static_cast<size_t>(nNumber - 1)].get());
}

RecordingGrabber::Registration RecordingGrabber::registrationOf(HGRABBER hGrabber) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapRegistrations.find(hGrabber);
    return it == m_mapRegistrations.end() ? Registration() : it->second;
}

// Passes the user data this grabber registered, or null if it registered none. The lookup takes
// and releases m_mutex before fireFrameAs takes it again, as the mutex is not recursive.
std::future<void> RecordingGrabber::fireFrame(HGRABBER hGrabber, uint8_t* pData, uint32_t nFrameNumber)
{
    return fireFrameAs(hGrabber, pData, nFrameNumber, registrationOf(hGrabber).pFrameData);
}

std::future<void> RecordingGrabber::fireDeviceLost(HGRABBER hGrabber)
{
    return fireDeviceLostAs(hGrabber, registrationOf(hGrabber).pLostData);
}

// The function comes from the latest registration of any grabber, while handle and user data are
// whatever the caller passes, so a test can deliver stale or foreign ones. Waiting for the future
// on the callback thread itself would never end.
std::future<void> RecordingGrabber::fireFrameAs(HGRABBER hGrabber, uint8_t* pData, uint32_t nFrameNumber, void* pUserData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Read now, not when the work runs: a frame already queued keeps its function even if the
    // callbacks are registered anew before its turn. With a null function the work does nothing
    // and the future still becomes ready.
    FRAME_READY_CALLBACK cbFrame = m_lastRegistration.cbFrame;
    return m_pCallbackThread->post([=] {
        if (cbFrame != nullptr)
            cbFrame(hGrabber, pData, nFrameNumber, pUserData);
    });
}

std::future<void> RecordingGrabber::fireDeviceLostAs(HGRABBER hGrabber, void* pUserData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DEVICE_LOST_CALLBACK cbLost = m_lastRegistration.cbLost;
    return m_pCallbackThread->post([=] {
        if (cbLost != nullptr)
            cbLost(hGrabber, pUserData);
    });
}

// Changes with reset(), which starts a new thread, so ask again after one.
std::thread::id RecordingGrabber::callbackThreadId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pCallbackThread->id();
}

int32_t RecordingGrabber::call(const std::string& strFunction, const std::string& strArguments)
{
    const std::string strCall = strFunction + "(" + strArguments + ")";
    // The hook is copied and run without the lock, so it may use the double itself or block one
    // caller while other threads go on.
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hook = m_callHook;
    }
    if (hook)
        hook(strCall);
    // Recording and choosing the answer follow the hook: calls() does not yet hold this call while
    // the hook runs, and an answer the hook sets already counts for it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lstCalls.push_back(strCall);
    auto itOnce = m_mapAnswersOnce.find(strFunction);
    if (itOnce != m_mapAnswersOnce.end() && !itOnce->second.empty()) {
        const int32_t nAnswer = itOnce->second.front();
        itOnce->second.pop_front();
        return nAnswer;
    }
    auto it = m_mapAnswers.find(strFunction);
    // Without a scripted answer a function returns 1.
    return it == m_mapAnswers.end() ? 1 : it->second;
}

// A scripted answer of 0 makes creation fail with null, and the failed attempt uses up no number.
HGRABBER RecordingGrabber::createGrabber()
{
    if (call("IC_CreateGrabber", "") == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The handle is the address of a one-byte allocation, used only as a unique value. A growing
    // list moves the owning pointers, not the bytes, so earlier handles stay valid.
    m_lstGrabbers.push_back(std::make_unique<char>());
    return reinterpret_cast<HGRABBER>(m_lstGrabbers.back().get());
}

void RecordingGrabber::registerCallbacks(HGRABBER hGrabber, FRAME_READY_CALLBACK cbFrame, void* pFrameData,
                                         DEVICE_LOST_CALLBACK cbLost, void* pLostData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastRegistration = Registration{cbFrame, pFrameData, cbLost, pLostData};
    m_mapRegistrations[hGrabber] = m_lastRegistration;
}

int32_t RecordingGrabber::deviceCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nDeviceCount.value_or(static_cast<int32_t>(m_lstDevices.size()));
}

// The pointer refers to the stored name and is good only until setDevices or reset replaces the
// list.
const char* RecordingGrabber::deviceName(int32_t nIndex)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_lstDevices.size() || !m_lstDevices[static_cast<size_t>(nIndex)])
        return nullptr;
    return m_lstDevices[static_cast<size_t>(nIndex)]->c_str();
}

std::optional<RecordingGrabber::Range> RecordingGrabber::cameraRange()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cameraRange;
}

std::optional<RecordingGrabber::Range> RecordingGrabber::videoRange()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoRange;
}

std::optional<RecordingGrabber::ImageDescription> RecordingGrabber::imageDescription()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_imageDescription;
}

// Raw addresses differ from run to run, so calls are recorded with stable words: null, g1 for the
// first grabber, a name given by the test, or ptr for anything else. Grabbers are looked up before
// names.
std::string RecordingGrabber::describe(const void* pPointer) const
{
    if (pPointer == nullptr)
        return "null";
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_lstGrabbers.size(); ++i) {
        if (m_lstGrabbers[i].get() == pPointer)
            return "g" + std::to_string(i + 1);
    }
    auto it = m_mapNames.find(pPointer);
    return it == m_mapNames.end() ? "ptr" : it->second;
}

std::string RecordingGrabber::describe(HGRABBER hGrabber) const
{
    // The cast selects the other overload; without it this one would call itself.
    return describe(static_cast<const void*>(hGrabber));
}

namespace {

RecordingGrabber& Double()
{
    return RecordingGrabber::instance();
}

std::string Arg(HGRABBER hGrabber) { return Double().describe(hGrabber); }
std::string Arg(int32_t nValue) { return std::to_string(nValue); }
std::string Arg(const void* pPointer) { return Double().describe(pPointer); }
std::string Arg(const char* szText) { return szText == nullptr ? "null" : "\"" + std::string(szText) + "\""; }
// Function pointers do not convert to const void* implicitly, hence the explicit cast. A test can
// name a callback's address to recognise it in the calls.
template <typename F>
std::string Function(F* pFunction) { return Double().describe(reinterpret_cast<const void*>(pFunction)); }

template <typename... Args>
std::string Join(const Args&... args)
{
    std::ostringstream out;
    // Empty before the first argument and a comma afterwards, so g1 and 3 give "g1, 3" and a
    // single argument stands alone.
    const char* szSeparator = "";
    ((out << szSeparator << args, szSeparator = ", "), ...);
    return out.str();
}

// With no range set, the caller's variables keep their values, so a test can see what the caller
// does when nothing is filled in.
void WriteRange(const std::optional<RecordingGrabber::Range>& range, int32_t* pMin, int32_t* pMax)
{
    if (!range)
        return;
    if (pMin != nullptr)
        *pMin = range->nMin;
    if (pMax != nullptr)
        *pMax = range->nMax;
}

} // namespace

extern "C" {

int32_t IC_InitLibrary(const char* szLicenseKey)
{
    // The cast picks the pointer overload, so the record shows the key as null, a given name or
    // ptr, never its text.
    return Double().call("IC_InitLibrary", Arg(static_cast<const void*>(szLicenseKey)));
}

void IC_CloseLibrary(void)
{
    Double().call("IC_CloseLibrary", "");
}

HGRABBER IC_CreateGrabber(void)
{
    return Double().createGrabber();
}

int32_t IC_OpenDevByUniqueName(HGRABBER hGrabber, const char* szUniqueName)
{
    return Double().call("IC_OpenDevByUniqueName", Join(Arg(hGrabber), Arg(szUniqueName)));
}

int32_t IC_CloseVideoCaptureDevice(HGRABBER hGrabber)
{
    return Double().call("IC_CloseVideoCaptureDevice", Arg(hGrabber));
}

int32_t IC_SetCallbacks(HGRABBER hGrabber, FRAME_READY_CALLBACK cbFrameReady, void* pFrameReadyData,
                        DEVICE_LOST_CALLBACK cbDeviceLost, void* pDeviceLostData)
{
    // Registered before the call is recorded, so a hook on IC_SetCallbacks can already fire at the
    // new callbacks. The registration stays even when the scripted answer is 0.
    Double().registerCallbacks(hGrabber, cbFrameReady, pFrameReadyData, cbDeviceLost, pDeviceLostData);
    return Double().call("IC_SetCallbacks", Join(Arg(hGrabber), Function(cbFrameReady), Arg(pFrameReadyData),
                                                 Function(cbDeviceLost), Arg(pDeviceLostData)));
}

int32_t IC_GetDeviceCount(void)
{
    // The answer is dropped: the result comes from setDevices or setDeviceCount, and answer() has
    // no effect on it.
    Double().call("IC_GetDeviceCount", "");
    return Double().deviceCount();
}

const char* IC_GetUniqueNamefromList(int32_t nIndex)
{
    Double().call("IC_GetUniqueNamefromList", Arg(nIndex));
    return Double().deviceName(nIndex);
}

int32_t IC_SetFormat(HGRABBER hGrabber, int32_t nColorFormat)
{
    return Double().call("IC_SetFormat", Join(Arg(hGrabber), Arg(nColorFormat)));
}

int32_t IC_GetImageDescription(HGRABBER hGrabber, int32_t* pWidth, int32_t* pHeight, int32_t* pBitsPerPixel,
                               int32_t* pColorFormat)
{
    const int32_t nAnswer = Double().call("IC_GetImageDescription", Arg(hGrabber));
    // Values and return code are scripted separately, so a 0 can come with filled values and a 1
    // with untouched ones. Once a description is set, all four pointers must be non-null.
    if (auto description = Double().imageDescription()) {
        *pWidth = description->nWidth;
        *pHeight = description->nHeight;
        *pBitsPerPixel = description->nBitsPerPixel;
        *pColorFormat = description->nColorFormat;
    }
    return nAnswer;
}

int32_t IC_EnableTrigger(HGRABBER hGrabber, int32_t nEnable)
{
    return Double().call("IC_EnableTrigger", Join(Arg(hGrabber), Arg(nEnable)));
}

int32_t IC_SetContinuousMode(HGRABBER hGrabber, int32_t nMode)
{
    return Double().call("IC_SetContinuousMode", Join(Arg(hGrabber), Arg(nMode)));
}

int32_t IC_StartLive(HGRABBER hGrabber, int32_t nShow)
{
    return Double().call("IC_StartLive", Join(Arg(hGrabber), Arg(nShow)));
}

int32_t IC_StopLive(HGRABBER hGrabber)
{
    return Double().call("IC_StopLive", Arg(hGrabber));
}

int32_t IC_SoftwareTrigger(HGRABBER hGrabber)
{
    return Double().call("IC_SoftwareTrigger", Arg(hGrabber));
}

int32_t IC_EnableAutoCameraProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nOnOff)
{
    return Double().call("IC_EnableAutoCameraProperty", Join(Arg(hGrabber), Arg(nProperty), Arg(nOnOff)));
}

int32_t IC_CameraPropertyGetRange(HGRABBER hGrabber, int32_t nProperty, int32_t* pMin, int32_t* pMax)
{
    const int32_t nAnswer = Double().call("IC_CameraPropertyGetRange",
                                          Join(Arg(hGrabber), Arg(nProperty), Arg(static_cast<const void*>(pMin)),
                                               Arg(static_cast<const void*>(pMax))));
    // Independent of nAnswer too: a range that is set gets written even when the call reports 0.
    // The one camera range serves every property and grabber.
    WriteRange(Double().cameraRange(), pMin, pMax);
    return nAnswer;
}

int32_t IC_SetCameraProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nValue)
{
    return Double().call("IC_SetCameraProperty", Join(Arg(hGrabber), Arg(nProperty), Arg(nValue)));
}

int32_t IC_EnableAutoVideoProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nOnOff)
{
    return Double().call("IC_EnableAutoVideoProperty", Join(Arg(hGrabber), Arg(nProperty), Arg(nOnOff)));
}

int32_t IC_VideoPropertyGetRange(HGRABBER hGrabber, int32_t nProperty, int32_t* pMin, int32_t* pMax)
{
    const int32_t nAnswer = Double().call("IC_VideoPropertyGetRange",
                                          Join(Arg(hGrabber), Arg(nProperty), Arg(static_cast<const void*>(pMin)),
                                               Arg(static_cast<const void*>(pMax))));
    WriteRange(Double().videoRange(), pMin, pMax);
    return nAnswer;
}

int32_t IC_SetVideoProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nValue)
{
    return Double().call("IC_SetVideoProperty", Join(Arg(hGrabber), Arg(nProperty), Arg(nValue)));
}

}
