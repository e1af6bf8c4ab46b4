#include "log/engine_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// A drain waits for the writer inside, holds back a writer that comes
// meanwhile, and lets it in once it is over.
TEST(EngineGate, DrainWaitsForTheWriterInsideAndHoldsNewOnesBack) {
  EngineGate gate;
  std::atomic<bool> firstInside{false}, firstMayLeave{false}, firstLeft{false};
  std::atomic<bool> drained{false}, firstLeftBeforeDrained{false}, secondInside{false};
  std::thread first([&] {
    EngineGatePass pass(gate);
    firstInside = true;
    while (!firstMayLeave.load()) std::this_thread::yield();
    firstLeft = true;
  });
  while (!firstInside.load()) std::this_thread::yield();
  std::thread drainer([&] {
    gate.Drain();
    firstLeftBeforeDrained = firstLeft.load();
    drained = true;
  });
  Pause();
  EXPECT_FALSE(drained.load());
  std::thread second([&] {
    EngineGatePass pass(gate);
    secondInside = true;
  });
  Pause();
  EXPECT_FALSE(secondInside.load());
  firstMayLeave = true;
  first.join();
  drainer.join();
  second.join();
  EXPECT_TRUE(firstLeftBeforeDrained.load());
  EXPECT_TRUE(secondInside.load());
}

// Writers pass the gate over and over while others drain it: every pass gets
// through, and no drain returns while the writer it found inside is still
// there (the writers mark their stay; a drainer that saw one inside before it
// began must find it gone, or that writer back for a later pass, after).
TEST(EngineGate, ManyWritersAndDrainersAllGetThrough) {
  constexpr int kWriters = 4, kPasses = 3000, kDrainers = 2, kDrains = 300;
  EngineGate gate;
  std::atomic<int> passes{0};
  std::atomic<long> stay[kWriters] = {};  // odd while writer w is inside
  std::atomic<int> drainReturnedOnAWriter{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([&, w] {
      for (int i = 0; i < kPasses; ++i) {
        EngineGatePass pass(gate);
        stay[w].fetch_add(1);
        passes.fetch_add(1);
        std::this_thread::yield();  // a stay long enough for a drain to meet
        stay[w].fetch_add(1);
      }
    });
  for (int d = 0; d < kDrainers; ++d)
    threads.emplace_back([&] {
      for (int i = 0; i < kDrains; ++i) {
        long before[kWriters];
        for (int w = 0; w < kWriters; ++w) before[w] = stay[w].load();
        gate.Drain();
        for (int w = 0; w < kWriters; ++w)
          if (before[w] % 2 == 1 && stay[w].load() == before[w])
            drainReturnedOnAWriter.fetch_add(1);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(passes.load(), kWriters * kPasses);
  EXPECT_EQ(drainReturnedOnAWriter.load(), 0);
}

}  // namespace
