// SPDX-License-Identifier: LGPL-2.1-or-later
// The grab summary example of docs/vxcam.md has the shape of what `vxcam grab` prints for the same command.
#include "simulatedcameratest.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <algorithm>

namespace {

const QString Command = QStringLiteral("vxcam grab --device Aravis-Fake-E2E01 --mode 1 --frames 5 --save f.png");

// Figures and the device's name vary from run to run and camera to camera.
QString masked(QString line, const QString& device)
{
    static const QRegularExpression reFigure(QStringLiteral("[0-9][0-9,.]*"));
    line.replace(device, QStringLiteral("DEVICE"));
    return line.replace(reFigure, QStringLiteral("N")).trimmed();
}

// From "summary:" to the end of the first example block after the paragraph that names the command.
QStringList documentedSummary(const QString& device)
{
    QFile file(QStringLiteral(VXCAM_DOC_PATH));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const int nNamed = text.indexOf(QStringLiteral("`") + Command + QStringLiteral("`"));
    const int nOpen = text.indexOf(QStringLiteral("\n```\n"), nNamed);
    const int nClose = text.indexOf(QStringLiteral("\n```\n"), nOpen + 1);
    if (nNamed < 0 || nOpen < 0 || nClose < 0)
        return {};
    const QStringList block = text.mid(nOpen + 5, nClose - nOpen - 5).split(QLatin1Char('\n'));
    QStringList summary;
    for (const QString& line : block) {
        if (line.startsWith(QLatin1String("summary:")) || !summary.isEmpty())
            summary << masked(line, device);
    }
    return summary;
}

// Lines a healthy run may print on a loaded machine, which the example of a healthy run leaves out.
bool mayBeAdded(const QString& line)
{
    static const QStringList Optional{QStringLiteral("frames broken"), QStringLiteral("why frames broke"),
                                      QStringLiteral("unanswered snaps"), QStringLiteral("foreign packets")};
    for (const QString& label : Optional)
        if (line.startsWith(label))
            return true;
    return false;
}

class DocExampleTest : public SimulatedCameraTest {};

// Catches a summary line the tool gained, lost, renamed or reworded while the example in the
// documentation stayed as it was.
TEST_F(DocExampleTest, GrabSummaryExampleHasTheShapeOfARealSummary)
{
    const QStringList documented = documentedSummary(QStringLiteral("Aravis-Fake-E2E01"));
    ASSERT_GT(documented.size(), 5) << "no summary after `" << Command.toStdString() << "` in " << VXCAM_DOC_PATH;
    QStringList arguments = Command.split(QLatin1Char(' ')).mid(1);
    arguments[2] = deviceName();
    CVxcamRun run(arguments, {}, {QStringLiteral("env"), QStringLiteral("-C"), m_dir.path()});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    ASSERT_EQ(run.exitCode(), 0) << run.transcript();
    QStringList printed;
    for (const QString& line : run.out().split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("summary:")) || !printed.isEmpty())
            printed << masked(line, deviceName());
    }
    while (!printed.isEmpty() && printed.last().isEmpty())
        printed.removeLast();
    printed.erase(std::remove_if(printed.begin(), printed.end(), mayBeAdded), printed.end());
    EXPECT_EQ(printed.join(QLatin1Char('\n')).toStdString(), documented.join(QLatin1Char('\n')).toStdString()) << run.transcript();
}

}
