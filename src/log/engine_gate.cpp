#include "log/engine_gate.h"

#include "port/thread.h"

namespace {

// Waits out a drain or the writers in flight: a few yields, then sleeps, so a
// long wait (a rotation, a slow disk) costs no processor.
void Pause(int round) {
  if (round < 64) {
    YieldThread();
  } else {
    SleepMilliseconds(1);
  }
}

}  // namespace

void EngineGate::Enter() {
  for (int round = 0;; ++round) {
    // Both sides announce themselves before they look at the other (all
    // sequentially consistent): a writer that misses a drain is seen by it.
    inside_.fetch_add(1);
    if (!draining_.load()) return;
    inside_.fetch_sub(1);
    while (draining_.load()) Pause(round++);
  }
}

void EngineGate::Drain() {
  std::lock_guard<std::mutex> one(drainers_);
  draining_.store(true);
  for (int round = 0; inside_.load() != 0; ++round) Pause(round);
  draining_.store(false);
}

EngineGate& LogFileEngineGate() {
  static EngineGate gate;
  return gate;
}
