// The locks of the log engine: a Lock (a non-recursive mutual exclusion that
// can tell which thread holds it) and a Condition to wait on under a Lock.
// On Windows they are a CRITICAL_SECTION and a CONDITION_VARIABLE, called
// inline, so the engine costs exactly what it did when it called them itself;
// elsewhere a pthread mutex and condition, with the holder kept beside them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>

#include <atomic>
#endif

#include "port/thread.h"

class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Enter();
  // False, at once, when another thread holds the lock.
  bool TryEnter();
  void Leave();
  // Whether `thread` holds the lock. Read without the lock: the answer may be
  // stale by the time it is used, so it may only cost a caller a wait.
  bool HeldBy(ThreadId thread) const;

 private:
  friend class Condition;
#ifdef _WIN32
  CRITICAL_SECTION section_;
#else
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  std::atomic<ThreadId> holder_{0};
#endif
};

// Enter and Leave for a scope.
class LockHold {
 public:
  explicit LockHold(Lock& lock) : lock_(lock) { lock_.Enter(); }
  ~LockHold() { lock_.Leave(); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  Lock& lock_;
};

class Condition {
 public:
  Condition() = default;
#ifdef _WIN32
  // Nothing to release: trivially destroyed, as the records that hold one are.
  ~Condition() = default;
#else
  ~Condition();
#endif
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // Leaves `lock` (held by the caller), waits to be woken and enters it
  // again. May return without a wake-up: the caller checks what it waits for.
  void Wait(Lock& lock);
  // Wakes one waiting thread, if any.
  void WakeOne();

 private:
#ifdef _WIN32
  CONDITION_VARIABLE variable_ = CONDITION_VARIABLE_INIT;
#else
  pthread_cond_t variable_ = PTHREAD_COND_INITIALIZER;
#endif
};

#ifdef _WIN32

inline Lock::Lock() { InitializeCriticalSection(&section_); }
inline Lock::~Lock() { DeleteCriticalSection(&section_); }
inline void Lock::Enter() { EnterCriticalSection(&section_); }
inline bool Lock::TryEnter() { return TryEnterCriticalSection(&section_) != FALSE; }
inline void Lock::Leave() { LeaveCriticalSection(&section_); }
inline bool Lock::HeldBy(ThreadId thread) const {
  return reinterpret_cast<ULONG_PTR>(section_.OwningThread) == thread;
}

inline void Condition::Wait(Lock& lock) {
  SleepConditionVariableCS(&variable_, &lock.section_, INFINITE);
}
inline void Condition::WakeOne() { WakeConditionVariable(&variable_); }

#else

inline Lock::Lock() = default;
inline Lock::~Lock() { pthread_mutex_destroy(&mutex_); }
inline void Lock::Enter() {
  pthread_mutex_lock(&mutex_);
  holder_.store(CurrentThreadId(), std::memory_order_relaxed);
}
inline bool Lock::TryEnter() {
  if (pthread_mutex_trylock(&mutex_) != 0) return false;
  holder_.store(CurrentThreadId(), std::memory_order_relaxed);
  return true;
}
inline void Lock::Leave() {
  holder_.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&mutex_);
}
inline bool Lock::HeldBy(ThreadId thread) const {
  return holder_.load(std::memory_order_relaxed) == thread;
}

inline Condition::~Condition() { pthread_cond_destroy(&variable_); }
inline void Condition::Wait(Lock& lock) {
  lock.holder_.store(0, std::memory_order_relaxed);
  pthread_cond_wait(&variable_, &lock.mutex_);
  lock.holder_.store(CurrentThreadId(), std::memory_order_relaxed);
}
inline void Condition::WakeOne() { pthread_cond_signal(&variable_); }

#endif
