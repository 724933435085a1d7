// SPDX-License-Identifier: LGPL-2.1-or-later
// expect: while mutex
// A call that takes a lock itself, made with that lock already held.
#include "mutex.h"

class Excluded {
public:
    void takes() TS_EXCLUDES(m_mutex) { MutexLock lock(m_mutex); }
    void run() TS_EXCLUDES(m_mutex)
    {
        MutexLock lock(m_mutex);
        takes();
    }

private:
    Mutex m_mutex;
};
