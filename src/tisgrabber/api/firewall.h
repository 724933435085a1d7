// SPDX-License-Identifier: LGPL-2.1-or-later
// The exception firewall and handle check that every exported call goes through.
#pragma once

#include "logging.h"
#include "registry.h"

#include <exception>

// Nothing thrown by the standard library or Qt may cross into a C caller.
template <typename Result, typename Body>
// Threads: any: every exported call.
Result guarded(const char* szCall, Result fallback, Body body) noexcept
{
    try {
        return body();
    } catch (const std::exception& exception) {
        qCWarning(lcGrabber, "%s: %s", szCall, exception.what());
    } catch (...) {
        qCWarning(lcGrabber, "%s: unknown exception", szCall);
    }
    return fallback;
}

// Runs the body on the grabber behind the handle and turns its answer into IC_SUCCESS or
// IC_ERROR, or answers failure for a handle that is null, unknown or released by
// IC_CloseLibrary.
template <typename Body>
// Threads: any: every exported call on a grabber.
int32_t withGrabber(const char* szCall, HGRABBER hGrabber, Body body) noexcept
{
    return guarded(szCall, static_cast<int32_t>(IC_ERROR), [&]() -> int32_t {
        const Registry::Lease pGrabber = Registry::find(hGrabber);
        if (!pGrabber) {
            qCDebug(lcGrabber, "%s: unknown grabber", szCall);
            return IC_ERROR;
        }
        const bool bSucceeded = body(*pGrabber);
        return bSucceeded ? IC_SUCCESS : IC_ERROR;
    });
}
