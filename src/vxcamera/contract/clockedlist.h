// SPDX-License-Identifier: LGPL-2.1-or-later
// CLockedList: a list of pointers guarded by a recursive mutex; it owns none of its entries.
#pragma once

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

// Lives inside ICameraObject, so its three fields keep this order and these widths
// (8 + 8 + 1, padded to 24 bytes on 64-bit platforms).
template <typename T>
class CLockedList {
public:
    explicit CLockedList(bool bFlag)
        : m_mutex(QMutex::Recursive)
        , m_bFlag(bFlag)
    {
    }
    CLockedList(const CLockedList&) = delete;
    CLockedList& operator=(const CLockedList&) = delete;

    void append(T* pItem)
    {
        QMutexLocker locker(&m_mutex);
        m_lstItems.append(pItem);
    }

    bool removeOne(T* pItem)
    {
        QMutexLocker locker(&m_mutex);
        return m_lstItems.removeOne(pItem);
    }

    bool isEmpty()
    {
        QMutexLocker locker(&m_mutex);
        return m_lstItems.isEmpty();
    }

    // Lets a caller make several operations one critical section; the operations take the
    // same recursive mutex again.
    QMutex& mutex() { return m_mutex; }

private:
    QList<T*> m_lstItems; // guarded by m_mutex; any thread
    QMutex m_mutex;
    [[maybe_unused]] bool m_bFlag; // given at construction; no operation reads it
};

static_assert(sizeof(QList<void*>) == 8 && sizeof(QMutex) == 8, "Qt 5 QList and QMutex are one pointer wide");
static_assert(sizeof(CLockedList<void>) == 24, "CLockedList is 24 bytes");
