// Group commit for one log file: callers queue their records, and whichever
// caller finds the file free writes every record queued so far in one go
// (one write and one flush for the lot), while the others wait for their own
// record to be written. Each caller returns only once its record has been
// written or refused, so a record is in the file when its call returns, one
// thread's records keep their order, and the queue is served first come,
// first served.
//
// A thread that writes holds nothing of the queue while it writes, so the
// next callers can queue behind it; records queued during a write go out in
// the next batch, written by the first of their callers. A waiting caller is
// woken only when its own record is done, or when it is first in line to
// write: never for somebody else's batch. Before it sleeps, a waiting caller
// spins for a few microseconds, about what a batch takes to write: a sleep
// and a wake-up cost more than that, and a thread that slept for every record
// would make two threads slower than one.
#pragma once

#include <atomic>

#include "port/lock.h"

// One caller's record, on the caller's stack until its call returns. The
// caller prepares all of it that does not depend on the moment of writing
// (so a bad text faults on the caller's own thread, and the work is done in
// parallel); the batch's writer adds the rest.
struct QueuedRecord {
  wchar_t* body = nullptr;  // the caller's buffer, with room for the writer before it
  size_t bodyUnits = 0;
  bool stored = false;      // set by the batch's writer: the record is in the file, whole
  // Written under the queue's lock; `done` is also read without it.
  QueuedRecord* next = nullptr;
  std::atomic<bool> done{false};
  bool sleeping = false;  // the owner waits on `written`
  Condition written;
};

class BatchWriter {
 public:
  // Writes the records from `first` along `next`, in order, setting each
  // one's `stored`. Called on one thread at a time; must not throw.
  virtual void WriteBatch(QueuedRecord* first) = 0;

 protected:
  ~BatchWriter() = default;
};

class GroupCommit {
 public:
  GroupCommit();
  ~GroupCommit();
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  // Queues `record` and returns once `writer` has written it, on this thread
  // or on another caller's.
  void Submit(QueuedRecord* record, BatchWriter& writer);
  // Records queued and not yet taken by a writer (read without the lock).
  int Queued() const { return queued_.load(); }

 private:
  Lock lock_;
  QueuedRecord* head_ = nullptr;
  QueuedRecord** tail_ = &head_;
  std::atomic<int> queued_{0};
  std::atomic<bool> writing_{false};  // written under the lock, also read without it
};
