// How LogFile::Log reaches its engine without taking the LogFile's mutex: a
// writer passes the gate around its use of the engine, and Open or Close,
// once they have taken an engine out of its LogFile, drain the gate before
// they let the engine go, so no writer still uses it. A mutex per record would
// serialise the callers before the engine's group commit could batch them,
// and a contended std::mutex waits in the kernel.
//
// One gate serves every LogFile of the process: a drain waits for the
// records in flight anywhere, which is as long as the slowest of them.
// A thread that has entered must not drain (Open or Close from inside a log
// call would wait for itself).
#pragma once

#include <atomic>
#include <mutex>

class EngineGate {
 public:
  void Enter();
  void Leave() { inside_.fetch_sub(1); }
  // Returns once every writer that had entered has left; writers that come
  // meanwhile wait at the gate.
  void Drain();

 private:
  std::atomic<long> inside_{0};
  std::atomic<bool> draining_{false};
  std::mutex drainers_;
};

// The gate of every LogFile in the process.
EngineGate& LogFileEngineGate();

// Enter and Leave for a scope.
class EngineGatePass {
 public:
  explicit EngineGatePass(EngineGate& gate) : gate_(gate) { gate_.Enter(); }
  ~EngineGatePass() { gate_.Leave(); }
  EngineGatePass(const EngineGatePass&) = delete;
  EngineGatePass& operator=(const EngineGatePass&) = delete;

 private:
  EngineGate& gate_;
};
