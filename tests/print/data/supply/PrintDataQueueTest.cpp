// The supplier's queue: each operation on its own, and concurrent use from
// a filling and a draining thread.
#include "print/data/PrintDataQueue.h"

#include <QList>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using Print::PrintDataQueue;

namespace {

QList<QByteArray> contents(PrintDataQueue& queue)
{
    QList<QByteArray> out;
    while (!queue.isEmpty()) {
        out.append(queue.head());
        queue.popFront();
    }
    return out;
}

struct QueueCase {
    const char* name;
    std::function<void(PrintDataQueue&)> operations; // on a queue holding A, B, C
    QList<QByteArray> expected;
};

class PrintDataQueueCaseTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(PrintDataQueueCaseTest, LeavesExpectedPieces)
{
    PrintDataQueue queue;
    for (const char* piece : {"A", "B", "C"})
        queue.append(piece);
    GetParam().operations(queue);
    EXPECT_EQ(contents(queue), GetParam().expected);
}

const QueueCase kQueueCases[] = {
    // append keeps arrival order
    {"append", [](PrintDataQueue& q) { q.append("D"); }, {"A", "B", "C", "D"}},
    // replaceAll leaves the one new piece
    {"replaceAll", [](PrintDataQueue& q) { q.replaceAll("X"); }, {"X"}},
    // popFront removes the oldest piece
    {"popFront", [](PrintDataQueue& q) { EXPECT_TRUE(q.popFront()); }, {"B", "C"}},
    // trimToFirst keeps only the head
    {"trimToFirst", [](PrintDataQueue& q) { q.trimToFirst(); }, {"A"}},
    // trimToFirst on an empty queue stays empty
    {"trimEmpty", [](PrintDataQueue& q) { q.clear(); q.trimToFirst(); }, {}},
    // popFront on an empty queue reports false and leaves it empty
    {"popEmpty", [](PrintDataQueue& q) { q.clear(); EXPECT_FALSE(q.popFront()); EXPECT_EQ(q.head(), QByteArray()); }, {}},
};

INSTANTIATE_TEST_SUITE_P(Operations, PrintDataQueueCaseTest, ::testing::ValuesIn(kQueueCases),
                         [](const ::testing::TestParamInfo<QueueCase>& p) { return p.param.name; });

TEST(PrintDataQueueTest, HeadAndCountDoNotRemove)
{
    PrintDataQueue queue;
    EXPECT_TRUE(queue.head().isEmpty());
    queue.append("A");
    queue.append("B");
    EXPECT_EQ(queue.head(), QByteArray("A"));
    EXPECT_EQ(queue.count(), 2);
    EXPECT_EQ(queue.head(), QByteArray("A"));
}

// One thread fills, another drains: every piece arrives once, in order.
TEST(PrintDataQueueTest, FillAndDrainFromTwoThreads)
{
    PrintDataQueue queue;
    const int kPieces = 2000;
    std::thread filler([&queue] {
        for (int i = 0; i < kPieces; ++i)
            queue.append(QByteArray::number(i));
    });
    QList<int> seen;
    // The drain polls; a lost or stuck piece ends it at the deadline, not never.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.size() < kPieces && std::chrono::steady_clock::now() < deadline) {
        const QByteArray head = queue.head();
        if (head.isEmpty()) {
            std::this_thread::yield();
            continue;
        }
        seen.append(head.toInt());
        EXPECT_TRUE(queue.popFront());
    }
    filler.join();
    ASSERT_EQ(seen.size(), kPieces) << "the drain timed out";
    for (int i = 0; i < kPieces; ++i)
        ASSERT_EQ(seen.at(i), i);
    EXPECT_TRUE(queue.isEmpty());
}

} // namespace
