// SPDX-License-Identifier: LGPL-2.1-or-later
// LoadedModule: the built camera module opened by path, as a host opens it, with its two
// entry points resolved by their plain names.
#pragma once

#include "icameraobject.h"

#include <dlfcn.h>

#include <string>

class LoadedModule {
public:
    using CreateFn = ICameraObject* (*)(CameraParam*, ICameraObserver*);
    using DeleteFn = void (*)(ICameraObject*);

    explicit LoadedModule(const char* szPath)
        : m_pHandle(dlopen(szPath, RTLD_NOW | RTLD_LOCAL))
    {
        if (m_pHandle == nullptr) {
            m_strError = dlerror();
            return;
        }
        create = reinterpret_cast<CreateFn>(dlsym(m_pHandle, "Camera_Create"));
        destroy = reinterpret_cast<DeleteFn>(dlsym(m_pHandle, "Camera_Delete"));
        if (create == nullptr || destroy == nullptr)
            m_strError = "Camera_Create or Camera_Delete not exported";
    }
    // Never closed: hosts keep camera modules loaded, and the grabber library's GLib types
    // cannot be unloaded once registered.
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Empty when the module opened and both entry points resolved.
    const std::string& error() const { return m_strError; }

    CreateFn create = nullptr;
    DeleteFn destroy = nullptr;

private:
    void* m_pHandle;
    std::string m_strError;
};
