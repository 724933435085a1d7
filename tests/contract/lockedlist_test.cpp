// SPDX-License-Identifier: LGPL-2.1-or-later
// CLockedList: order, duplicates, removal, and its lock seen from two threads.
#include "clockedlist.h"

#include <gtest/gtest.h>

#include <QtCore/QMutexLocker>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Counts its destruction, so a list that deletes its entries is caught.
struct Entry {
    explicit Entry(int* pDestroyed = nullptr) : m_pDestroyed(pDestroyed) {}
    ~Entry()
    {
        if (m_pDestroyed != nullptr)
            ++*m_pDestroyed;
    }
    int* m_pDestroyed;
};

class LockedList : public ::testing::Test {
protected:
    CLockedList<Entry> m_list{true};
    Entry m_a, m_b, m_c;
};

// Catches a list that reports the wrong emptiness or removes what it never held.
TEST_F(LockedList, RemoveOfAbsentPointerAnswersFalseAndKeepsTheList)
{
    EXPECT_TRUE(m_list.isEmpty());
    EXPECT_FALSE(m_list.removeOne(&m_a));
    EXPECT_TRUE(m_list.isEmpty());
    m_list.append(&m_a);
    EXPECT_FALSE(m_list.isEmpty());
    EXPECT_FALSE(m_list.removeOne(&m_b));
    EXPECT_TRUE(m_list.removeOne(&m_a));
    EXPECT_TRUE(m_list.isEmpty());
}

// Catches a removal that takes all copies, or the later one, of a duplicated pointer.
TEST_F(LockedList, DuplicatesAreRemovedOneAtATimeFrontFirst)
{
    m_list.append(&m_a);
    m_list.append(&m_b);
    m_list.append(&m_a);
    EXPECT_TRUE(m_list.removeOne(&m_a));
    EXPECT_TRUE(m_list.removeOne(&m_b)); // &m_b is now first: the earlier &m_a went
    EXPECT_TRUE(m_list.removeOne(&m_a));
    EXPECT_FALSE(m_list.removeOne(&m_a));
    EXPECT_TRUE(m_list.isEmpty());
}

// Catches a removal that takes neighbours along with the middle entry.
TEST_F(LockedList, RemovingTheMiddleKeepsTheOthers)
{
    m_list.append(&m_a);
    m_list.append(&m_b);
    m_list.append(&m_c);
    EXPECT_TRUE(m_list.removeOne(&m_b));
    EXPECT_FALSE(m_list.removeOne(&m_b));
    EXPECT_TRUE(m_list.removeOne(&m_a));
    EXPECT_TRUE(m_list.removeOne(&m_c));
    EXPECT_TRUE(m_list.isEmpty());
}

// Catches a null entry being skipped or refused.
TEST_F(LockedList, NullIsStoredLikeAnyPointer)
{
    m_list.append(nullptr);
    EXPECT_FALSE(m_list.isEmpty());
    EXPECT_TRUE(m_list.removeOne(nullptr));
    EXPECT_TRUE(m_list.isEmpty());
}

// Catches a list that owns its entries.
TEST(LockedListOwnership, DestroyingAFullListDeletesNoEntry)
{
    int nDestroyed = 0;
    Entry entry(&nDestroyed);
    {
        CLockedList<Entry> list(true);
        list.append(&entry);
        list.append(&entry);
    }
    EXPECT_EQ(nDestroyed, 0);
}

// Catches a non-recursive mutex: the holder's own calls would deadlock.
TEST_F(LockedList, HolderOfTheMutexCallsTheOperationsWithoutDeadlock)
{
    QMutexLocker locker(&m_list.mutex());
    m_list.append(&m_a);
    EXPECT_FALSE(m_list.isEmpty());
    EXPECT_TRUE(m_list.removeOne(&m_a));
    EXPECT_TRUE(m_list.isEmpty());
}

// Catches operations that do not take the list's mutex: another thread's append must wait
// for the holder. The holder checks the list stays empty while the other thread is known to
// have reached its append.
TEST_F(LockedList, AppendFromAnotherThreadWaitsForTheHolder)
{
    std::promise<void> appendStarting;
    std::atomic<bool> bAppended{false};
    QMutexLocker locker(&m_list.mutex());
    std::thread other([&] {
        appendStarting.set_value();
        m_list.append(&m_a);
        bAppended = true;
    });
    appendStarting.get_future().wait();
    // The other thread is at or inside append; it cannot pass the lock we hold.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::yield();
        EXPECT_FALSE(bAppended.load());
    }
    EXPECT_TRUE(m_list.isEmpty());
    locker.unlock();
    other.join();
    EXPECT_TRUE(bAppended.load());
    EXPECT_FALSE(m_list.isEmpty());
}

} // namespace
