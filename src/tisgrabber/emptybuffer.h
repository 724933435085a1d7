// isEmptyBuffer: whether a finished Aravis buffer carries no frame of the camera's at all.
#pragma once

#include <arv.h>

// A failed buffer that holds not one byte of image is no frame the host could be told of.
// Aravis's packet socket path hands such buffers back when another stream of the process
// starts, some under ids far from the stream's own; counted, each would be a broken frame and
// its id would make the frames around it count as lost or found. A real frame of which only
// the leader arrived is then counted lost, once a newer id passes over it.
bool isEmptyBuffer(ArvBuffer* pBuffer);
