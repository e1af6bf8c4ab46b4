#include "log/group_commit.h"

GroupCommit::GroupCommit() {
  InitializeCriticalSection(&lock_);
  InitializeConditionVariable(&written_);
}

GroupCommit::~GroupCommit() { DeleteCriticalSection(&lock_); }

void GroupCommit::Submit(QueuedRecord* record, BatchWriter& writer) {
  record->next = nullptr;
  record->done = false;
  EnterCriticalSection(&lock_);
  *tail_ = record;
  tail_ = &record->next;
  queued_.fetch_add(1, std::memory_order_relaxed);
  while (!record->done) {
    if (writing_) {
      ++sleepers_;
      SleepConditionVariableCS(&written_, &lock_, INFINITE);
      --sleepers_;
      continue;
    }
    // The file is free: this caller writes everything queued, its own
    // record among it.
    writing_ = true;
    QueuedRecord* batch = head_;
    head_ = nullptr;
    tail_ = &head_;
    queued_.store(0, std::memory_order_relaxed);
    LeaveCriticalSection(&lock_);
    writer.WriteBatch(batch);
    EnterCriticalSection(&lock_);
    // The owners wait for the lock held here before they look at `done`, so
    // the records stay valid until it is left.
    for (QueuedRecord* written = batch; written != nullptr; written = written->next)
      written->done = true;
    writing_ = false;
    // Wakes the owners of this batch and whoever queued during it, one of
    // whom writes the next batch. Without sleepers the wake is skipped: it
    // costs a system call even when nobody waits.
    if (sleepers_ > 0) WakeAllConditionVariable(&written_);
  }
  LeaveCriticalSection(&lock_);
}

