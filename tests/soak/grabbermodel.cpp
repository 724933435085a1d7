// SPDX-License-Identifier: LGPL-2.1-or-later
// GrabberModel: the answer each call must get from a grabber whose state one thread alone changes.
#include "grabbermodel.h"

#include "tisgrabber.h"

GrabberModel::GrabberModel(int32_t nColourFormat)
    : m_nCameraFormat(cameraFormatOf(nColourFormat))
{
}

int32_t GrabberModel::cameraFormatOf(int32_t nColourFormat)
{
    return nColourFormat == IC_COLORFORMAT_RGB32 ? IC_COLORFORMAT_RGB24 : nColourFormat;
}

int32_t GrabberModel::open()
{
    if (m_state != State::Closed)
        return IC_ERROR;
    m_state = State::Open;
    return IC_SUCCESS;
}

int32_t GrabberModel::close()
{
    if (m_state == State::Closed)
        return IC_ERROR;
    m_state = State::Closed;
    return IC_SUCCESS;
}

int32_t GrabberModel::start()
{
    if (m_state == State::Closed)
        return IC_ERROR;
    m_state = State::Live;
    return IC_SUCCESS;
}

int32_t GrabberModel::stop()
{
    if (m_state == State::Closed)
        return IC_ERROR;
    m_state = State::Open;
    return IC_SUCCESS;
}

int32_t GrabberModel::setFormat(int32_t nColourFormat)
{
    if (m_state == State::Closed)
        return IC_ERROR;
    if (nColourFormat == IC_COLORFORMAT_NONE || cameraFormatOf(nColourFormat) == m_nCameraFormat)
        return IC_SUCCESS;
    if (m_state == State::Live)
        return IC_ERROR;
    m_nCameraFormat = cameraFormatOf(nColourFormat);
    return IC_SUCCESS;
}

int32_t GrabberModel::onDevice() const
{
    return m_state == State::Closed ? IC_ERROR : IC_SUCCESS;
}
