// SPDX-License-Identifier: LGPL-2.1-or-later
// Compiles clean: each pattern the library uses, right, so that a broken header or flag shows here and not as a "caught" violation.
#include "mutex.h"

class Sound {
public:
    void lockedInOrder() TS_EXCLUDES(m_outer, m_inner)
    {
        MutexLock outer(m_outer);
        MutexLock inner(m_inner);
        m_nValue = 1;
    }

    void waitsWithTheLockGivenUp() TS_REQUIRES(m_inner)
    {
        m_nValue = 2;
        {
            MutexUnlock unlocked(m_inner);
        }
        m_nValue = 3;
    }

    void waitsForACondition() TS_EXCLUDES(m_inner)
    {
        MutexLock lock(m_inner);
        while (m_nValue == 0)
            m_changed.wait(lock);
    }

private:
    Mutex m_outer TS_ACQUIRED_BEFORE(m_inner);
    Mutex m_inner;
    ConditionVariable m_changed;
    int m_nValue TS_GUARDED_BY(m_inner) = 0;
};

int main()
{
    Sound sound;
    sound.lockedInOrder();
    return 0;
}
