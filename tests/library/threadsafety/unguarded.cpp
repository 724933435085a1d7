// SPDX-License-Identifier: LGPL-2.1-or-later
// expect: requires holding mutex
// A guarded field written without its lock.
#include "mutex.h"

class Unguarded {
public:
    void run() { m_nValue = 1; }

private:
    Mutex m_mutex;
    int m_nValue TS_GUARDED_BY(m_mutex) = 0;
};
