// CallbackScope: which grabber's callback, if any, the calling thread is running.
#include "callbackscope.h"

namespace {

// Each thread keeps its own mark of the callback it is running. A scope saves the previous grabber
// and kind and restores both at its end, so nested scopes must end in reverse order, on their own
// thread.
thread_local const void* t_pCurrent = nullptr;
thread_local CallbackScope::Kind t_kind = CallbackScope::Kind::Frame;

}

CallbackScope::CallbackScope(const void* pGrabber, Kind kind)
    : m_pPrevious(t_pCurrent)
    , m_previousKind(t_kind)
{
    t_pCurrent = pGrabber;
    t_kind = kind;
}

CallbackScope::~CallbackScope()
{
    t_pCurrent = m_pPrevious;
    t_kind = m_previousKind;
}

bool CallbackScope::inside(const void* pGrabber)
{
    // Null would match a thread that is outside any callback.
    return t_pCurrent == pGrabber;
}

bool CallbackScope::insideFrame(const void* pGrabber)
{
    return t_pCurrent == pGrabber && t_kind == Kind::Frame;
}

bool CallbackScope::insideAny()
{
    return t_pCurrent != nullptr;
}
