// SPDX-License-Identifier: LGPL-2.1-or-later
// CCameraModule: loading the module and resolving Camera_Create and Camera_Delete.
#include "cameramodule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

// Next to the tool in a build tree; in an installed tree, in the module folder that the
// install places relative to the tool's.
QString CCameraModule::defaultPath()
{
    const QDir toolDir(QCoreApplication::applicationDirPath());
    const QString strBeside = toolDir.filePath(QStringLiteral("vxCam_120d.so"));
    if (QFileInfo::exists(strBeside))
        return strBeside;
    // Returned without a test that the file exists; load() reports it if it does not. cleanPath()
    // resolves any ".." in the relative folder, so help and error texts show a plain path.
    return QDir::cleanPath(toolDir.filePath(QStringLiteral(VXCAM_INSTALLED_MODULE_DIR "/vxCam_120d.so")));
}

bool CCameraModule::load(const QString& path, QString* pError)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *pError = QStringLiteral("camera module not found: %1 (choose one with --module PATH)").arg(path);
        return false;
    }
    // With an absolute path the loader opens exactly this file; a bare file name could be looked
    // up in the system's library folders instead.
    m_library.setFileName(info.absoluteFilePath());
    if (!m_library.load()) {
        *pError = QStringLiteral("cannot load the camera module %1: %2").arg(path, m_library.errorString());
        return false;
    }
    m_pCreate = reinterpret_cast<CreateFunction>(m_library.resolve("Camera_Create"));
    m_pDelete = reinterpret_cast<DeleteFunction>(m_library.resolve("Camera_Delete"));
    // Names the first function that is missing, Camera_Create before Camera_Delete. Both are
    // required, because create() and destroy() call the pointers without testing them.
    const char* missing = m_pCreate == nullptr ? "Camera_Create" : m_pDelete == nullptr ? "Camera_Delete" : nullptr;
    if (missing != nullptr) {
        *pError = QStringLiteral("the camera module %1 exports no %2").arg(path, QLatin1String(missing));
        return false;
    }
    return true;
}

ICameraObject* CCameraModule::create(CameraParam* pParam, ICameraObserver* pObserver, QString* pError)
{
    // Needs a load() that returned true; before that m_pCreate is null.
    ICameraObject* pCamera = m_pCreate(pParam, pObserver);
    if (pCamera == nullptr)
        *pError = QStringLiteral("Camera_Create of %1 gave no camera object (the grabber library did not initialise)")
                      .arg(path());
    return pCamera;
}

void CCameraModule::destroy(ICameraObject* pCamera)
{
    // The object goes back to the module that made it, so it is freed by the same code that
    // allocated it; a plain delete here would bypass that.
    m_pDelete(pCamera);
}

bool CCameraModule::listDevices(QList<QString>* pNames, QString* pError)
{
    CameraParam param;
    ICameraObject* pCamera = create(&param, nullptr, pError);
    if (pCamera == nullptr)
        return false;
    *pNames = pCamera->IGetCameraList();
    // Destroyed while param still exists, since the object was created with a pointer to it.
    destroy(pCamera);
    return true;
}
