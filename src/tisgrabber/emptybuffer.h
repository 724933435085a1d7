// isEmptyBuffer: whether a finished Aravis buffer carries no frame of the camera's at all.
#pragma once

#include <arv.h>

// Aravis's packet socket path gives back buffers that no packet reached (frame id 0, nothing
// received) when several streams run in a process; they are no frame, and their id would count
// every frame before it as lost.
bool isEmptyBuffer(ArvBuffer* pBuffer);
