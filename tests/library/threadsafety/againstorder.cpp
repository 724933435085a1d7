// SPDX-License-Identifier: LGPL-2.1-or-later
// expect: must be acquired before
// A lock taken against the written order: the inner lock first, then the outer one.
#include "mutex.h"

class AgainstOrder {
public:
    void run() TS_EXCLUDES(m_outer, m_inner)
    {
        MutexLock inner(m_inner);
        MutexLock outer(m_outer);
    }

private:
    Mutex m_outer TS_ACQUIRED_BEFORE(m_inner);
    Mutex m_inner;
};
