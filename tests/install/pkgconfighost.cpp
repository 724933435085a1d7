// The contract headers found through pkg-config: the camera object's layout and the name tables compile and answer.
#include <vxcamera/icameraobject.h>
#include <vxcamera/vxnames.h>

#include <cstdio>

int main()
{
    const QString strName = g_mapImageFormatName.value(VxImageFormat_GRAY8);
    std::printf("GRAY8 is called %s\n", qPrintable(strName));
    return strName.isEmpty() ? 1 : 0;
}
