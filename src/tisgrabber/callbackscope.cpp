// CallbackScope: which grabber's callback, if any, the calling thread is running.
#include "callbackscope.h"

namespace {

thread_local const void* t_pCurrent = nullptr;

}

CallbackScope::CallbackScope(const void* pGrabber)
    : m_pPrevious(t_pCurrent)
{
    t_pCurrent = pGrabber;
}

CallbackScope::~CallbackScope()
{
    t_pCurrent = m_pPrevious;
}

bool CallbackScope::inside(const void* pGrabber)
{
    return t_pCurrent == pGrabber;
}

bool CallbackScope::insideAny()
{
    return t_pCurrent != nullptr;
}
