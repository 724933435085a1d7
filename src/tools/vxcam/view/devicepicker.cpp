// SPDX-License-Identifier: LGPL-2.1-or-later
// CDevicePicker: the list of devices, its buttons, and the one picked.
#include "devicepicker.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

CDevicePicker::CDevicePicker(const QList<CDeviceInfo::Device>& devices, QWidget* pParent)
    : QDialog(pParent)
    , m_devices(devices)
{
    setWindowTitle(tr("Pick a camera \u2014 vxcam view"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pPrompt = new QLabel(tr("%1 cameras are listed. Pick the one to show:").arg(devices.size()), this);
    pPrompt->setTextFormat(Qt::PlainText);
    pLayout->addWidget(pPrompt);
    m_pList = new QListWidget(this);
    for (const CDeviceInfo::Device& device : devices)
        m_pList->addItem(QStringLiteral("%1\n    %2").arg(device.strName, CDeviceInfo::describe(device)));
    m_pList->setCurrentRow(0);
    m_pList->setAlternatingRowColors(true);
    pLayout->addWidget(m_pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_pShow = pButtons->addButton(tr("Show"), QDialogButtonBox::AcceptRole);
    m_pShow->setDefault(true);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(640, 300);
}

QString CDevicePicker::picked() const
{
    const int nRow = m_pList->currentRow();
    if (result() != QDialog::Accepted || nRow < 0 || nRow >= m_devices.size())
        return QString();
    return m_devices.at(nRow).strName;
}

QStringList CDevicePicker::names() const
{
    QStringList names;
    for (const CDeviceInfo::Device& device : m_devices)
        names << device.strName;
    return names;
}
