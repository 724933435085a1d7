// SPDX-License-Identifier: LGPL-2.1-or-later
// CCameraModule: a camera module loaded by file path and entered through its two exported functions.
#pragma once

#include "icameraobject.h"

#include <QtCore/QLibrary>
#include <QtCore/QString>

// As a host does: the module is found by path, not linked, and Camera_Create and
// Camera_Delete are resolved by their plain names. The module is never unloaded, since the
// grabber library under it may still have threads of its own when the tool ends.
class CCameraModule {
public:
    static QString defaultPath(); // vxCam_120d.so next to the tool, or where the install put it

    // False with one line naming what is wrong: no file, not loadable, or a missing function.
    bool load(const QString& path, QString* pError);
    QString path() const { return m_library.fileName(); }

    // Null with the reason when the module gives no camera object.
    ICameraObject* create(CameraParam* pParam, ICameraObserver* pObserver, QString* pError);
    void destroy(ICameraObject* pCamera);
    // The devices' unique names, asked of a camera object that is never opened.
    bool listDevices(QList<QString>* pNames, QString* pError);

private:
    using CreateFunction = ICameraObject* (*)(CameraParam*, ICameraObserver*);
    using DeleteFunction = void (*)(ICameraObject*);

    QLibrary m_library;
    CreateFunction m_pCreate = nullptr;
    DeleteFunction m_pDelete = nullptr;
};
