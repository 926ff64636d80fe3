// event_queue_test.cpp - the window event queue: order, the merge of an event
// equal to the newest waiting one, and no bound on what may wait.
#include "display/event_queue.h"
#include "display/gauge_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Short names keep the case tables below readable.
constexpr int M = WindowEventMove;
constexpr int C = WindowEventClose;

// Takes events until the queue answers none.
std::vector<int> takeAll(WindowEventQueue& q) {
    std::vector<int> out;
    // Stops at the first WindowEventNone, so an empty queue gives an empty vector.
    for (int e = takeWindowEvent(&q); e != WindowEventNone; e = takeWindowEvent(&q)) {
        out.push_back(e);
    }
    return out;
}

// Only a run of equal events merges: in {C, M, C, C} the second close follows a move and stays,
// and the third merges with it, giving C, M, C.
TEST(WindowEventQueue, KeepsOrderAndMergesAnEventEqualToTheNewestWaiting) {
    struct Case {
        std::vector<int> pushed;
        std::vector<int> taken;
    };
    const Case cases[] = {
        {{}, {}},
        {{M}, {M}},
        {{M, M, M}, {M}},
        {{M, C}, {M, C}},
        {{M, M, C, C}, {M, C}},
        {{C, M, C, C}, {C, M, C}},
        {{C, C, M, M, C}, {C, M, C}},
    };
    for (const Case& c : cases) {
        // A fresh zeroed queue per case, so no case sees another's events.
        WindowEventQueue q{};
        for (int e : c.pushed) {
            EXPECT_TRUE(queueWindowEvent(&q, e));
        }
        EXPECT_EQ(takeAll(q), c.taken);
        EXPECT_EQ(takeWindowEvent(&q), WindowEventNone) << "stays empty";
    }
}

// The merge looks only at what still waits: an event already taken no longer absorbs an equal one.
TEST(WindowEventQueue, MergesOnlyWithWhatStillWaits) {
    WindowEventQueue q{};
    queueWindowEvent(&q, M);
    queueWindowEvent(&q, C);
    EXPECT_EQ(takeWindowEvent(&q), M);
    queueWindowEvent(&q, C); // the newest waiting is the close: merged
    queueWindowEvent(&q, M);
    EXPECT_EQ(takeWindowEvent(&q), C);
    EXPECT_EQ(takeWindowEvent(&q), M);
    queueWindowEvent(&q, M); // the earlier move was taken: queued again
    EXPECT_EQ(takeAll(q), std::vector<int>{M});
}

// Each i pushes two equal events, which merge into one, and neighbouring i differ, so 200,000
// pushes leave 100,000 waiting; none may be dropped.
TEST(WindowEventQueue, AnyNumberOfAlternatingEventsComesOutWhole) {
    WindowEventQueue q{};
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        queueWindowEvent(&q, i % 2 ? C : M);
        queueWindowEvent(&q, i % 2 ? C : M);
    }
    EXPECT_EQ(q.waiting, static_cast<uint64_t>(n));
    std::vector<int> taken = takeAll(q);
    ASSERT_EQ(taken.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(taken[i], i % 2 ? C : M) << i;
    }
}

// Refused codes leave the queue untouched, and a null queue neither takes nor gives an event.
TEST(WindowEventQueue, OtherCodesAndNoQueueAreRefused) {
    WindowEventQueue q{};
    queueWindowEvent(&q, M);
    for (int code : {int{WindowEventNone}, int{WindowEventOther}, 7, -1}) {
        EXPECT_FALSE(queueWindowEvent(&q, code)) << code;
    }
    EXPECT_EQ(takeAll(q), std::vector<int>{M});
    EXPECT_FALSE(queueWindowEvent(nullptr, M));
    EXPECT_EQ(takeWindowEvent(nullptr), WindowEventNone);
}

} // namespace
