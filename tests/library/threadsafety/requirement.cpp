// SPDX-License-Identifier: LGPL-2.1-or-later
// expect: requires holding mutex
// A function that needs the lock held, called without it.
#include "mutex.h"

class Requirement {
public:
    void change() TS_REQUIRES(m_mutex) { m_nValue = 1; }
    void run() { change(); }

private:
    Mutex m_mutex;
    int m_nValue TS_GUARDED_BY(m_mutex) = 0;
};
