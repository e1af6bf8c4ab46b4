#include "log/group_commit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps the batches it is given, as lists of the records' first units; its
// first batch waits until `holdFirstUntil` records are queued behind it.
class RecordingWriter : public BatchWriter {
 public:
  explicit RecordingWriter(GroupCommit& queue, int holdFirstUntil)
      : queue_(queue), holdFirstUntil_(holdFirstUntil) {}

  void WriteBatch(QueuedRecord* first) override {
    entered_ = true;
    if (batches_.empty())
      while (queue_.Queued() < holdFirstUntil_) std::this_thread::yield();
    std::vector<wchar_t> batch;
    for (QueuedRecord* record = first; record != nullptr; record = record->next) {
      batch.push_back(record->body[0]);
      record->stored = record->body[0] != L'!';  // "!" stands for a record the file refused
      ++written_;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    batches_.push_back(batch);
  }

  std::vector<std::vector<wchar_t>> batches() {
    std::lock_guard<std::mutex> hold(mutex_);
    return batches_;
  }
  std::atomic<bool> entered_{false};
  std::atomic<int> written_{0};

 private:
  GroupCommit& queue_;
  int holdFirstUntil_;
  std::mutex mutex_;
  std::vector<std::vector<wchar_t>> batches_;
};

// While the file is busy with one record, three more queue; the next writer
// takes all three at once, in the order they came, and every caller returns
// only after its own record was written, with the writer's answer.
TEST(GroupCommit, RecordsQueuedDuringAWriteGoOutTogetherInOrder) {
  GroupCommit queue;
  RecordingWriter writer(queue, 3);
  wchar_t texts[4][2] = {{L'a'}, {L'b'}, {L'!'}, {L'd'}};
  QueuedRecord records[4];
  bool writtenBeforeReturn[4] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    records[i].body = texts[i];
    records[i].bodyUnits = 1;
    threads.emplace_back([&, i] {
      queue.Submit(&records[i], writer);
      writtenBeforeReturn[i] = writer.written_.load() >= (i == 0 ? 1 : 4);
    });
    // One after the other: the first is writing before the next comes, and
    // the rest queue behind it (the last one's arrival lets the writer go).
    while (i < 3 && !(i == 0 ? writer.entered_.load() : queue.Queued() >= i))
      std::this_thread::yield();
  }
  for (auto& thread : threads) thread.join();

  std::vector<std::vector<wchar_t>> batches = writer.batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0], std::vector<wchar_t>{L'a'});
  EXPECT_EQ(batches[1], (std::vector<wchar_t>{L'b', L'!', L'd'}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(writtenBeforeReturn[i]) << i;
    EXPECT_EQ(records[i].stored, i != 2) << i;
  }
  EXPECT_EQ(queue.Queued(), 0);
}

// Many threads, many records: each record is written exactly once, and each
// thread's records reach the writer in the order the thread made them.
TEST(GroupCommit, EveryRecordOnceAndEachThreadInOrder) {
  constexpr int kThreads = 6, kRecords = 2000;
  GroupCommit queue;
  struct OrderWriter : BatchWriter {
    std::vector<int> seen;  // one writer at a time: no lock needed
    void WriteBatch(QueuedRecord* first) override {
      for (QueuedRecord* record = first; record != nullptr; record = record->next) {
        seen.push_back(static_cast<int>(record->bodyUnits));
        record->stored = true;
      }
    }
  } writer;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      wchar_t unit = L'x';
      for (int i = 0; i < kRecords; ++i) {
        QueuedRecord record;
        record.body = &unit;
        record.bodyUnits = static_cast<size_t>(t * kRecords + i);  // the record's number
        queue.Submit(&record, writer);
        ASSERT_TRUE(record.stored);
      }
    });
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(writer.seen.size(), static_cast<size_t>(kThreads * kRecords));
  std::vector<int> next(kThreads, 0);
  for (int number : writer.seen) {
    int t = number / kRecords;
    ASSERT_EQ(number % kRecords, next[t]) << "thread " << t;
    ++next[t];
  }
}

}  // namespace
