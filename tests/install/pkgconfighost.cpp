// SPDX-License-Identifier: LGPL-2.1-or-later
// The contract headers found through pkg-config: the camera object's layout and the name tables
// compile and answer, and the file's module variable names the installed module. Built by the
// installcheck with the README's own pkg-config command line, and by tests/install's CMake.
#include <vxcamera/icameraobject.h>
#include <vxcamera/vxnames.h>

#include <unistd.h>

#include <cstdio>

int main()
{
    const QString strName = g_mapImageFormatName.value(VxImageFormat_GRAY8);
    std::printf("GRAY8 is called %s\n", qPrintable(strName));
    const bool bModule = access(VXCAM_MODULE, R_OK) == 0;
    std::printf("%s: module=%s\n", bModule ? "ok" : "FAILED, no such file", VXCAM_MODULE);
    return strName.isEmpty() || !bModule ? 1 : 0;
}
