#include "log/group_commit.h"

namespace {

// How long a waiting caller spins before it sleeps: about a batch's write on
// a desktop processor. Every so often it yields, so that a writer that lost
// its processor to it gets it back.
constexpr int kSpins = 2048;
constexpr int kSpinsPerYield = 64;

void Wake(QueuedRecord* record) {
  if (record->sleeping) record->written.WakeOne();
}

}  // namespace

GroupCommit::GroupCommit() = default;

GroupCommit::~GroupCommit() = default;

void GroupCommit::Submit(QueuedRecord* record, BatchWriter& writer) {
  record->next = nullptr;
  record->done = false;
  record->sleeping = false;
  lock_.Enter();
  *tail_ = record;
  tail_ = &record->next;
  queued_.fetch_add(1, std::memory_order_relaxed);
  while (!record->done) {
    if (writing_) {
      lock_.Leave();
      for (int spin = 1; spin <= kSpins && !record->done.load() && writing_.load(); ++spin) {
        if (spin % kSpinsPerYield == 0) {
          YieldThread();
        } else {
          SpinPause();
        }
      }
      lock_.Enter();
      if (record->done || !writing_) continue;
      record->sleeping = true;
      record->written.Wait(lock_);
      record->sleeping = false;
      continue;
    }
    // The file is free: this caller writes everything queued, its own
    // record among it.
    writing_ = true;
    QueuedRecord* batch = head_;
    head_ = nullptr;
    tail_ = &head_;
    queued_.store(0, std::memory_order_relaxed);
    lock_.Leave();
    writer.WriteBatch(batch);
    lock_.Enter();
    // The owners wait for the lock held here before they look at `done`, so
    // the records stay valid until it is left.
    for (QueuedRecord* written = batch; written != nullptr; written = written->next) {
      written->done = true;
      Wake(written);
    }
    writing_ = false;
    // The first record queued meanwhile: its owner writes the next batch.
    if (head_ != nullptr) Wake(head_);
  }
  lock_.Leave();
}
