// SPDX-License-Identifier: LGPL-2.1-or-later
// CDevicePicker: the dialog of `vxcam view` without --device that offers the listed cameras to pick the one to show.
#pragma once

#include "deviceinfo.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QListWidget;
class QPushButton;

// GUI thread only. One row per device, its name and what the library tells of it (vendor,
// model, address), the first one selected; Show (or Enter, or a double-click) takes the
// selected one, Cancel or closing takes none. The texts are the devices' own, shown as plain
// text.
class CDevicePicker : public QDialog {
public:
    explicit CDevicePicker(const QList<CDeviceInfo::Device>& devices, QWidget* pParent = nullptr);

    // The name taken, once accepted; empty otherwise.
    QString picked() const;
    // The devices' names, in the order of the rows.
    QStringList names() const;
    QListWidget* list() const { return m_pList; }
    QPushButton* showButton() const { return m_pShow; }

private:
    QList<CDeviceInfo::Device> m_devices;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pShow = nullptr;
};
