// DescriptionSlot: the image description of a grabber's device, readable from any thread.
#pragma once

#include "colourformat.h"

#include <mutex>

// Filled from the camera's settings on open and format changes, then from the first frame
// of each run; read by IC_GetImageDescription, also from inside the frame callback, without
// touching the camera.
class DescriptionSlot {
public:
    // Threads: host (open, format) and stream (first frame of a run).
    void set(const ImageDescription& description);
    // Threads: host, under the grabber's operation lock (close).
    void clear();
    // Threads: any.
    bool get(ImageDescription& description) const;

private:
    // Guards both fields; taken by host threads and the stream thread, for the copy only.
    mutable std::mutex m_mutex;
    ImageDescription m_description;
    bool m_bValid = false;
};
