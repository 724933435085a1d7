// SPDX-License-Identifier: LGPL-2.1-or-later
// ICameraObject: the camera object shared with the host, its byte layout and its base behaviour.
#pragma once

#include "cameraparam.h"
#include "clockedlist.h"
#include "icameraobserver.h"
#include "vxcameratypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <cstddef>
#include <cstdint>

// The host reads and writes the fields of this class directly at the offsets noted beside
// them, so their order, types and widths are a binary contract; the checks after the class
// enforce it. Fields the grabber library's thread writes while the host reads them are
// atomics of the table's width, accessed with relaxed loads and stores; m_bBusy is the one
// field the two threads synchronise on (sequentially consistent).
//
// The virtual operations are a binary contract too: they stay in this order, the destructor
// first, and new ones may never be inserted.
class ICameraObject {
public:
    ICameraObject(CameraParam* pParam, ICameraObserver* pObserver)
        : m_pParam(pParam)
        , m_bReserved(true)
        , m_baImage()
        , m_pContext(pObserver)
        , m_pReserved1(nullptr)
        , m_lstLinked(true)
    {
        m_bOpened = false;
        m_bRunning = false;
        m_nWidth.store(0, std::memory_order_relaxed);
        m_nHeight.store(0, std::memory_order_relaxed);
        m_nBitsPerPixel.store(BitsPerPixel(pParam->nImageFormat), std::memory_order_relaxed);
        m_nImageSize = ImageSize();
        m_nImageFormat = VxImageFormat_None;
        m_nFrameLimit = 0;
        m_nFrameNumber.store(0, std::memory_order_relaxed);
        m_nStartCount = 0;
        m_nActiveTriggerMode = 0;
        m_nTriggerMode = TriggerMode_Software;
        m_pReserved2 = nullptr;
        m_pFrameData.store(nullptr, std::memory_order_relaxed);
        m_bBusy.store(false);
    }
    ICameraObject(const ICameraObject&) = delete;
    ICameraObject& operator=(const ICameraObject&) = delete;

    virtual ~ICameraObject() = default;                                   // 1
    virtual int32_t IOpenCamera() = 0;                                    // 2
    virtual void ICloseCamera() = 0;                                      // 3
    virtual int32_t IStartCamera() = 0;                                   // 4
    virtual void IStopCamera() = 0;                                       // 5
    virtual void IReservedA() = 0;                                        // 6
    virtual void IReservedB() = 0;                                        // 7
    virtual QList<QString> IGetCameraList() { return {}; }                // 8
    virtual int32_t ISnapCamera(emVxTriggerDirection eDirection);         // 9
    virtual int32_t ISnapDefault() { return ISnapCamera(VxTriggerDirection_Default); } // 10
    virtual int32_t IReservedC() { return 0; }                            // 11
    virtual void IUpdateParam(CameraParamChange* /*pChange*/) {}          // 12
    virtual char* IGetImageBuffer() { return m_baImage.data(); }          // 13
    virtual void IReservedD(void* /*pValue*/) {}                          // 14
    virtual int32_t IReservedE(int32_t /*nValue*/) { return 0; }          // 15

    bool IsBusy() const { return m_bBusy.load(); }
    void SetBusy(bool bBusy) { m_bBusy.store(bBusy); }

    CameraParam* m_pParam;                        // 0x08 host's record, not owned
    bool m_bOpened;                               // 0x10
    bool m_bRunning;                              // 0x11
    bool m_bReserved;                             // 0x12
    std::atomic<int32_t> m_nWidth;                // 0x14 written by the frame path
    std::atomic<int32_t> m_nHeight;               // 0x18 written by the frame path
    int32_t m_nImageSize;                         // 0x1C set once, by the constructor
    std::atomic<int32_t> m_nBitsPerPixel;         // 0x20 written by the frame path
    emVxImageFormat m_nImageFormat;               // 0x24
    uint32_t m_nFrameLimit;                       // 0x28 written by the host
    std::atomic<uint32_t> m_nFrameNumber;         // 0x2C written by the frame path
    int32_t m_nStartCount;                        // 0x30
    int32_t m_nActiveTriggerMode;                 // 0x34 0 while not running
    int32_t m_nTriggerMode;                       // 0x38 written by the host
    std::atomic<uint8_t*> m_pFrameData;           // 0x40 into the grabber library's buffer, not owned
    QByteArray m_baImage;                         // 0x48 never filled by the module
    void* m_pContext;                             // 0x50 the observer; the module never reads it
    void* m_pReserved1;                           // 0x58
    void* m_pReserved2;                           // 0x60
    CLockedList<ICameraObject> m_lstLinked;       // 0x68 stays empty
    std::atomic<bool> m_bBusy;                    // 0x80 only through IsBusy and SetBusy

private:
    // Applied once, while width and height are still 0, so the size is 0 for every format;
    // nothing recomputes it when the frame path fills in the geometry.
    int32_t ImageSize() const
    {
        return m_nWidth.load(std::memory_order_relaxed) * m_nHeight.load(std::memory_order_relaxed)
            * ((m_nBitsPerPixel.load(std::memory_order_relaxed) + 7) / 8);
    }
};

// The snap permission rule; the first test that applies decides. The frame number and the
// limit compare as unsigned 32-bit values, so a frame number of 2^31 is large, not negative.
inline int32_t ICameraObject::ISnapCamera(emVxTriggerDirection /*eDirection*/)
{
    if (!m_bRunning)
        return 0;
    if (m_pParam == nullptr)
        return 0;
    if (m_pParam->bSnapDisabled)
        return 0;
    if (m_nActiveTriggerMode == TriggerMode_FreeRunLimited
        && m_nFrameNumber.load(std::memory_order_relaxed) >= m_nFrameLimit)
        return 0;
    return 1;
}

static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free, "atomic int32 keeps its width");
static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free, "atomic uint32 keeps its width");
static_assert(sizeof(std::atomic<uint8_t*>) == 8 && std::atomic<uint8_t*>::is_always_lock_free, "atomic pointer keeps its width");
static_assert(sizeof(std::atomic<bool>) == 1 && std::atomic<bool>::is_always_lock_free, "atomic bool is one byte");
static_assert(sizeof(QByteArray) == 8, "QByteArray is one pointer wide");

// offsetof on a class with virtual functions is conditionally supported; GCC, Clang and MSVC
// all give the real offsets, and these checks exist to prove exactly that.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(ICameraObject, m_pParam) == 0x08, "m_pParam offset");
static_assert(offsetof(ICameraObject, m_bOpened) == 0x10, "m_bOpened offset");
static_assert(offsetof(ICameraObject, m_bRunning) == 0x11, "m_bRunning offset");
static_assert(offsetof(ICameraObject, m_bReserved) == 0x12, "m_bReserved offset");
static_assert(offsetof(ICameraObject, m_nWidth) == 0x14, "m_nWidth offset");
static_assert(offsetof(ICameraObject, m_nHeight) == 0x18, "m_nHeight offset");
static_assert(offsetof(ICameraObject, m_nImageSize) == 0x1C, "m_nImageSize offset");
static_assert(offsetof(ICameraObject, m_nBitsPerPixel) == 0x20, "m_nBitsPerPixel offset");
static_assert(offsetof(ICameraObject, m_nImageFormat) == 0x24, "m_nImageFormat offset");
static_assert(offsetof(ICameraObject, m_nFrameLimit) == 0x28, "m_nFrameLimit offset");
static_assert(offsetof(ICameraObject, m_nFrameNumber) == 0x2C, "m_nFrameNumber offset");
static_assert(offsetof(ICameraObject, m_nStartCount) == 0x30, "m_nStartCount offset");
static_assert(offsetof(ICameraObject, m_nActiveTriggerMode) == 0x34, "m_nActiveTriggerMode offset");
static_assert(offsetof(ICameraObject, m_nTriggerMode) == 0x38, "m_nTriggerMode offset");
static_assert(offsetof(ICameraObject, m_pFrameData) == 0x40, "m_pFrameData offset");
static_assert(offsetof(ICameraObject, m_baImage) == 0x48, "m_baImage offset");
static_assert(offsetof(ICameraObject, m_pContext) == 0x50, "m_pContext offset");
static_assert(offsetof(ICameraObject, m_pReserved1) == 0x58, "m_pReserved1 offset");
static_assert(offsetof(ICameraObject, m_pReserved2) == 0x60, "m_pReserved2 offset");
static_assert(offsetof(ICameraObject, m_lstLinked) == 0x68, "m_lstLinked offset");
static_assert(offsetof(ICameraObject, m_bBusy) == 0x80, "m_bBusy offset");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
static_assert(sizeof(ICameraObject) == 0x88, "ICameraObject is 136 bytes");
