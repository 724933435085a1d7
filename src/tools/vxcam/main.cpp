// SPDX-License-Identifier: LGPL-2.1-or-later
// vxcam: the host tool's entry point.
#include "commandline.h"

#include <QtCore/QCoreApplication>

int main(int argc, char* argv[])
{
    // arguments() needs a living application object, so it is created first and held until run()
    // has returned.
    const std::unique_ptr<QCoreApplication> pApp = CCommandLine::createApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vxcam"));
    return CCommandLine().run(QCoreApplication::arguments());
}
