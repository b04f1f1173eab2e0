/*
 * Checks FairLocked, a value behind a lock that serves waiters first come, first served. Twelve
 * threads queue one at a time behind a held guard and must append their indices in the order they
 * queued. A guard that leaves its scope through an exception must still free the lock for another
 * thread.
 */
#include "base/fair_mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvin {
namespace {

TEST(FairMutex, GrantsWaitersInTheOrderTheyAsked) {
  FairLocked<std::vector<int>> order(std::vector<int>{});
  constexpr int kWaiters = 12;
  std::vector<std::thread> threads;
  {
    // Holding the guard while spawning makes every thread queue. waiting() counts queued threads,
    // so the yield loop fixes thread i's place before thread i+1 starts.
    auto held = order.lock();
    for (int i = 0; i < kWaiters; ++i) {
      threads.emplace_back([&order, i] { order.lock()->push_back(i); });
      // Let thread i take its ticket before the next one starts.
      while (order.waiting() < static_cast<std::size_t>(i + 1)) std::this_thread::yield();
    }
  }
  // The threads can only finish after the inner block above has dropped its guard.
  for (auto& t : threads) t.join();
  std::vector<int> expected;
  for (int i = 0; i < kWaiters; ++i) expected.push_back(i);
  EXPECT_EQ(*order.lock(), expected);
}

TEST(FairMutex, ReleasedWhenTheHolderLeavesByAnException) {
  FairLocked<int> value(0);
  try {
    auto guard = value.lock();
    *guard = 1;
    throw std::runtime_error("fails while holding the lock");
  } catch (const std::runtime_error&) {
  }
  std::thread other([&] { *value.lock() += 1; });
  other.join();
  EXPECT_EQ(*value.lock(), 2);
}

}  // namespace
}  // namespace quorvin
