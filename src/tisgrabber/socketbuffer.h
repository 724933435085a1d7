// Sizing a GigE Vision stream's receive socket before its first packet arrives.
#pragma once

#include <arv.h>

// Aravis sizes the socket only when the first frame starts, so the burst of that frame
// meets the system's default buffer; this finds the stream's socket by its local port and
// sizes it at once. Answers the size the kernel granted, or 0 when no socket was found.
int sizeStreamSocket(ArvGvStream* pStream, int nBytes);
