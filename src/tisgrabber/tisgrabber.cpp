// The exported calls of the grabber library; first cut, every call refuses.
#include "tisgrabber.h"
#include "tisgrabberstats.h"

int32_t IC_InitLibrary(const char* szLicenseKey)
{
    (void)szLicenseKey;
    return IC_SUCCESS;
}

void IC_CloseLibrary(void)
{
}

HGRABBER IC_CreateGrabber(void)
{
    return nullptr;
}

int32_t IC_OpenDevByUniqueName(HGRABBER hGrabber, const char* szUniqueName)
{
    (void)hGrabber;
    (void)szUniqueName;
    return IC_ERROR;
}

int32_t IC_CloseVideoCaptureDevice(HGRABBER hGrabber)
{
    (void)hGrabber;
    return IC_ERROR;
}

int32_t IC_SetCallbacks(HGRABBER hGrabber, FRAME_READY_CALLBACK cbFrameReady, void* pFrameReadyData, DEVICE_LOST_CALLBACK cbDeviceLost, void* pDeviceLostData)
{
    (void)hGrabber;
    (void)cbFrameReady;
    (void)pFrameReadyData;
    (void)cbDeviceLost;
    (void)pDeviceLostData;
    return IC_ERROR;
}

int32_t IC_GetDeviceCount(void)
{
    return IC_ERROR;
}

const char* IC_GetUniqueNamefromList(int32_t nIndex)
{
    (void)nIndex;
    return nullptr;
}

int32_t IC_SetFormat(HGRABBER hGrabber, int32_t nColorFormat)
{
    (void)hGrabber;
    (void)nColorFormat;
    return IC_ERROR;
}

int32_t IC_GetImageDescription(HGRABBER hGrabber, int32_t* pWidth, int32_t* pHeight, int32_t* pBitsPerPixel, int32_t* pColorFormat)
{
    (void)hGrabber;
    (void)pWidth;
    (void)pHeight;
    (void)pBitsPerPixel;
    (void)pColorFormat;
    return IC_ERROR;
}

int32_t IC_EnableTrigger(HGRABBER hGrabber, int32_t nEnable)
{
    (void)hGrabber;
    (void)nEnable;
    return IC_ERROR;
}

int32_t IC_SetContinuousMode(HGRABBER hGrabber, int32_t nMode)
{
    (void)hGrabber;
    (void)nMode;
    return IC_ERROR;
}

int32_t IC_StartLive(HGRABBER hGrabber, int32_t nShow)
{
    (void)hGrabber;
    (void)nShow;
    return IC_ERROR;
}

int32_t IC_StopLive(HGRABBER hGrabber)
{
    (void)hGrabber;
    return IC_ERROR;
}

int32_t IC_SoftwareTrigger(HGRABBER hGrabber)
{
    (void)hGrabber;
    return IC_ERROR;
}

int32_t IC_EnableAutoCameraProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nOnOff)
{
    (void)hGrabber;
    (void)nProperty;
    (void)nOnOff;
    return IC_ERROR;
}

int32_t IC_CameraPropertyGetRange(HGRABBER hGrabber, int32_t nProperty, int32_t* pMin, int32_t* pMax)
{
    (void)hGrabber;
    (void)nProperty;
    (void)pMin;
    (void)pMax;
    return IC_ERROR;
}

int32_t IC_SetCameraProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nValue)
{
    (void)hGrabber;
    (void)nProperty;
    (void)nValue;
    return IC_ERROR;
}

int32_t IC_EnableAutoVideoProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nOnOff)
{
    (void)hGrabber;
    (void)nProperty;
    (void)nOnOff;
    return IC_ERROR;
}

int32_t IC_VideoPropertyGetRange(HGRABBER hGrabber, int32_t nProperty, int32_t* pMin, int32_t* pMax)
{
    (void)hGrabber;
    (void)nProperty;
    (void)pMin;
    (void)pMax;
    return IC_ERROR;
}

int32_t IC_SetVideoProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nValue)
{
    (void)hGrabber;
    (void)nProperty;
    (void)nValue;
    return IC_ERROR;
}

int32_t TIS_GetStreamCounters(const char* szUniqueName, TIS_StreamCounters* pCounters)
{
    (void)szUniqueName;
    (void)pCounters;
    return 0;
}
