// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewReconnect: the wait's thread, its outcome handed over through atomics.
#include "viewreconnect.h"

CViewReconnect::CViewReconnect(CCameraModule& module, CHostCamera& camera)
    : m_module(module)
    , m_camera(camera)
{
}

CViewReconnect::~CViewReconnect()
{
    cancel();
}

void CViewReconnect::start()
{
    cancel();
    m_bCancel = false;
    m_bOver = false;
    m_thread = std::thread([this] {
        m_nOutcome = CDeviceReturn(m_module, m_camera, &m_bCancel).wait(0);
        m_bOver = true;
    });
}

bool CViewReconnect::isOver(CDeviceReturn::Outcome* pOutcome)
{
    if (!m_thread.joinable() || !m_bOver)
        return false;
    m_thread.join();
    *pOutcome = static_cast<CDeviceReturn::Outcome>(m_nOutcome.load());
    return true;
}

void CViewReconnect::cancel()
{
    if (!m_thread.joinable())
        return;
    m_bCancel = true;
    m_thread.join();
}
