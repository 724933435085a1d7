// SPDX-License-Identifier: LGPL-2.1-or-later
// expect: requires holding mutex
// A guarded field touched inside the stretch where the lock is given up for a wait.
#include "mutex.h"

class UsedWhileUnlocked {
public:
    void run() TS_REQUIRES(m_mutex)
    {
        MutexUnlock unlocked(m_mutex);
        m_nValue = 1;
    }

private:
    Mutex m_mutex;
    int m_nValue TS_GUARDED_BY(m_mutex) = 0;
};
