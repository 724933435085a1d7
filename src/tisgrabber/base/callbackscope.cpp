// SPDX-License-Identifier: LGPL-2.1-or-later
// CallbackScope: which grabber's callback, if any, the calling thread is running.
#include "callbackscope.h"

namespace {

// Static TLS, though the library comes with the module by dlopen: every frame asks, and a
// dynamic block would cost a __tls_get_addr call each time; and LeakSanitizer of this toolchain
// misreads glibc's dynamic TLS blocks at exit (its tracer crashes). Two words of the static
// surplus glibc keeps for libraries loaded later.
__attribute__((tls_model("initial-exec"))) thread_local const void* t_pCurrent = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local CallbackScope::Kind t_kind = CallbackScope::Kind::Frame;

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
