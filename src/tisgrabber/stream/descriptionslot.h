// SPDX-License-Identifier: LGPL-2.1-or-later
// DescriptionSlot: the image description of a grabber's device, readable from any thread.
#pragma once

#include "colourformat.h"
#include "mutex.h"

// Filled from the camera's settings on open and format changes, then from the first frame
// of each run; read by IC_GetImageDescription, also from inside the frame callback, without
// touching the camera.
class DescriptionSlot {
public:
    // Threads: host (open, format) and stream (first frame of a run).
    void set(const ImageDescription& description) TS_EXCLUDES(m_mutex);
    // Threads: host, under the grabber's operation lock (close).
    void clear() TS_EXCLUDES(m_mutex);
    // Threads: any.
    bool get(ImageDescription& description) const TS_EXCLUDES(m_mutex);

private:
    friend class Grabber;

    // Guards both fields; taken by host threads and the stream thread, for the copy only.
    mutable Mutex m_mutex;
    ImageDescription m_description TS_GUARDED_BY(m_mutex);
    bool m_bValid TS_GUARDED_BY(m_mutex) = false;
};
