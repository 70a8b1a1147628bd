// Tests of the work spread over threads: events come in part order as one thread would give
// them, whatever the threads' timing; the threads never run more than a window ahead; a
// producer's exception reaches the consumer at its part; stopping ends every thread.
#include "util/orderedparts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>

namespace quorvel {
namespace {

struct Event {
  std::size_t part = 0;
  std::size_t index = 0;
};

// Gives `count` events for its part, sleeping a little at random (the seed is fixed per part)
// so that the threads finish out of order.
struct Counting {
  std::size_t part;
  std::size_t count;
  std::mt19937 random;
  std::size_t done = 0;
  std::atomic<std::size_t>* made = nullptr;

  bool next(Event& event) {
    if (done == count) return false;
    if (random() % 32 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 100));
    event = {part, done++};
    if (made != nullptr) made->fetch_add(1);
    return true;
  }
};

// From 0 to 600 events: some parts give none, some more than a slot holds.
std::size_t eventsOf(std::size_t part) { return (part * 7919) % 601 % (part % 3 == 0 ? 601 : 40); }

TEST(OrderedParts, GivesEventsInPartOrder) {
  for (const unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    const std::size_t parts = 200;
    std::vector<std::atomic<bool>> seen(threads);
    OrderedParts<Counting, Event> run(parts, threads, [&](std::size_t part, std::size_t thread) {
      EXPECT_LT(thread, threads);
      seen[thread] = true;
      return Counting{part, eventsOf(part), std::mt19937(static_cast<unsigned>(part)), 0, nullptr};
    });
    std::size_t part = 0;
    Event event;
    std::size_t expectedPart = 0;
    std::size_t expectedIndex = 0;
    std::size_t total = 0;
    while (run.next(part, event)) {
      while (expectedIndex == eventsOf(expectedPart)) {
        ++expectedPart;
        expectedIndex = 0;
      }
      ASSERT_EQ(part, expectedPart);
      ASSERT_EQ(event.part, expectedPart);
      ASSERT_EQ(event.index, expectedIndex);
      ++expectedIndex;
      ++total;
    }
    std::size_t all = 0;
    for (std::size_t p = 0; p < parts; ++p) all += eventsOf(p);
    EXPECT_EQ(total, all);
    EXPECT_TRUE(seen[0]);
  }
}

// While the consumer waits on part 0, which never ends on its own, the threads fill no more than
// the window of parts after it, each up to its slot's limit: memory stays bounded.
TEST(OrderedParts, RunsNoMoreThanAWindowAhead) {
  std::atomic<std::size_t> made = 0;
  const unsigned threads = 4;
  using Run = OrderedParts<Counting, Event>;
  Run run(1000, threads, [&](std::size_t part, std::size_t) {
    return Counting{part, part == 0 ? SIZE_MAX : 10000, std::mt19937(1), 0, &made};
  });
  std::size_t part = 0;
  Event event;
  ASSERT_TRUE(run.next(part, event));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Each worker holds a slot's events and one batch more in hand.
  EXPECT_LE(made.load(), 2 * threads * (Run::kSlotEvents + Run::kBatch + 1) + 1);
  run.stop();
}

struct Throwing {
  std::size_t part;
  bool given = false;
  bool next(Event& event) {
    if (part == 3 && given) throw std::runtime_error("part 3 failed");
    if (given) return false;
    given = true;
    event = {part, 0};
    return true;
  }
};

TEST(OrderedParts, HandsAnExceptionToTheConsumerAtItsPart) {
  for (const unsigned threads : {1u, 4u}) {
    OrderedParts<Throwing, Event> run(10, threads,
                                      [](std::size_t part, std::size_t) { return Throwing{part}; });
    std::size_t part = 0;
    Event event;
    std::vector<std::size_t> seen;
    try {
      while (run.next(part, event)) seen.push_back(part);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "part 3 failed");
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3}));
  }
}

}  // namespace
}  // namespace quorvel
