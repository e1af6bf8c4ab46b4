/*
 * Checks the process-wide error registry: set_error queues int codes under a uintptr_t key,
 * get_error takes the oldest code or 0 once none are left, and clear_error and clear_all_errors
 * empty one or every key. A fixture clears everything before and after each test, since state
 * carries over between tests. Tests cover order, zero codes, clearing, the header from C,
 * concurrent posters and readers, and calls made while another thread holds
 * error_registry::Lock().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "errors/error_registry.h"
#include "qk_errors.h"

// Defined in error_registry_c.c, compiled as C.
extern "C" int PostAndTakeFromC(uintptr_t key, int code);

namespace {

// The registry is process-wide: each test starts from an empty one.
class ErrorRegistry : public ::testing::Test {
 protected:
  void SetUp() override { clear_all_errors(); }
  void TearDown() override { clear_all_errors(); }
};

// Stops at the first 0, so a posted 0 would end the list early.
std::vector<int> TakeAll(uintptr_t key) {
  std::vector<int> codes;
  for (int code; (code = get_error(key)) != 0;) codes.push_back(code);
  return codes;
}

TEST_F(ErrorRegistry, EachKeyGivesItsCodesOldestFirstThenZero) {
  const uintptr_t low = 0x0000000012345678u;
  // Keys that differ only above bit 31 must stay apart.
  const uintptr_t high = 0x0000000712345678u;  // differs from low in the upper half only
  EXPECT_EQ(get_error(low), 0) << "a key never posted";

  set_error(low, 5);
  set_error(high, INT_MIN);
  set_error(low, 7);
  set_error(high, -1);
  // A repeated code is queued again, not merged.
  set_error(low, 5);
  set_error(high, INT_MAX);

  EXPECT_EQ(get_error(low), 5);
  EXPECT_EQ(get_error(low), 7);
  EXPECT_EQ(get_error(low), 5);
  EXPECT_EQ(get_error(low), 0);
  EXPECT_EQ(TakeAll(high), (std::vector<int>{INT_MIN, -1, INT_MAX}));
}

TEST_F(ErrorRegistry, ZeroIsStoredAndTakenLikeAnyCode) {
  const uintptr_t key = 42;
  set_error(key, 0);
  set_error(key, 9);
  // A posted 0 reads the same as an empty queue; only the 9 after it tells them apart.
  EXPECT_EQ(get_error(key), 0);  // the posted 0, which leaves 9 behind it
  EXPECT_EQ(get_error(key), 9);
  EXPECT_EQ(get_error(key), 0);
}

TEST_F(ErrorRegistry, ClearErrorEmptiesOneKeyWhichStaysUsable) {
  const uintptr_t cleared = 1, kept = 2, unknown = 3;
  set_error(cleared, 11);
  set_error(cleared, 12);
  set_error(kept, 21);
  set_error(kept, 22);

  clear_error(cleared);
  // Clearing a key that was never posted is harmless.
  clear_error(unknown);
  EXPECT_EQ(get_error(cleared), 0);
  EXPECT_EQ(get_error(unknown), 0);

  set_error(cleared, 13);
  set_error(cleared, 14);
  EXPECT_EQ(TakeAll(cleared), (std::vector<int>{13, 14}));
  EXPECT_EQ(TakeAll(kept), (std::vector<int>{21, 22}));
}

TEST_F(ErrorRegistry, ClearAllErrorsEmptiesEveryKeyAndPostingResumes) {
  std::vector<uintptr_t> keys;
  // k = 0 gives key 0, so key 0 is among the 50.
  for (uintptr_t k = 0; k < 50; ++k) keys.push_back(k * 0x9E3779B97F4A7C15u);
  for (uintptr_t key : keys) {
    set_error(key, 1);
    set_error(key, 2);
  }
  clear_all_errors();
  for (uintptr_t key : keys) EXPECT_EQ(get_error(key), 0) << key;

  set_error(keys[7], 70);
  set_error(keys[3], 30);
  EXPECT_EQ(get_error(keys[7]), 70);
  EXPECT_EQ(get_error(keys[3]), 30);
  EXPECT_EQ(get_error(keys[3]), 0);
}

TEST_F(ErrorRegistry, HeaderWorksFromC) {
  EXPECT_EQ(PostAndTakeFromC(77, 31337), 31337);
  // The C call took its code back out, so nothing is left.
  EXPECT_EQ(get_error(77), 0);
}

// Several threads post on keys of their own and on one shared key while
// others take codes out. Every code must come out exactly once, and each
// reader must see any one producer's codes of any one key in posting order.
TEST_F(ErrorRegistry, ConcurrentPostersAndReadersLoseAndRepeatNothing) {
  constexpr int kProducers = 4;
  constexpr int kReaders = 3;
  constexpr int kCodesPerKey = 1500;
  const uintptr_t kShared = 0xABCD00000000u;
  auto ownKey = [](int producer) { return uintptr_t{0x1000} + producer; };
  // Producer and sequence number, never 0.
  auto encode = [](int producer, int seq) { return (producer + 1) << 20 | (seq + 1); };

  std::vector<uintptr_t> keys;
  for (int p = 0; p < kProducers; ++p) keys.push_back(ownKey(p));
  keys.push_back(kShared);

  struct Taken {
    uintptr_t key;
    int code;
  };
  std::atomic<bool> producersDone{false};
  // One log per reader thread plus one for the main thread's last drain.
  std::vector<std::vector<Taken>> logs(kReaders + 1);  // the last is the final drain

  // Takes at most 8 codes per key per pass so a reader keeps moving across all keys; returns
  // whether it took anything.
  auto drainPass = [&keys](std::vector<Taken>& log) {
    bool any = false;
    for (uintptr_t key : keys) {
      for (int i = 0; i < 8; ++i) {
        int code = get_error(key);
        if (code == 0) break;
        log.push_back({key, code});
        any = true;
      }
    }
    return any;
  };

  std::vector<std::thread> threads;
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] {
      for (;;) {
        // done is read before the pass: producers are joined before it is set, so an empty pass
        // started after that means nothing more will be posted.
        bool done = producersDone.load();
        if (!drainPass(logs[r]) && done) return;
      }
    });
  }
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int seq = 0; seq < kCodesPerKey; ++seq) {
        set_error(ownKey(p), encode(p, seq));
        set_error(kShared, encode(p, seq));
      }
    });
  }
  for (auto& t : producers) t.join();
  producersDone = true;
  for (auto& t : threads) t.join();
  while (drainPass(logs[kReaders])) {
  }

  std::map<uintptr_t, std::vector<int>> timesTaken;
  // Codes index this vector directly: encode(3, 1499) = 4 << 20 | 1500 = 4195804, so 4195805
  // slots.
  const int codeLimit = encode(kProducers - 1, kCodesPerKey - 1) + 1;
  for (uintptr_t key : keys) timesTaken[key].assign(codeLimit, 0);
  for (const auto& log : logs) {
    // Order is checked within one reader's log, since readers interleave.
    std::map<std::pair<uintptr_t, int>, int> lastSeq;  // per key and producer
    for (const Taken& t : log) {
      int producer = (t.code >> 20) - 1;
      int seq = (t.code & 0xFFFFF) - 1;
      ASSERT_TRUE(producer >= 0 && producer < kProducers && seq >= 0 && seq < kCodesPerKey)
          << "a code nobody posted: " << t.code;
      if (t.key != kShared) {
        ASSERT_EQ(t.key, ownKey(producer)) << "code under a foreign key";
      }
      ++timesTaken[t.key][t.code];
      auto [it, fresh] = lastSeq.try_emplace({t.key, producer}, seq);
      if (!fresh) {
        EXPECT_GT(seq, it->second) << "out of order under key " << t.key;
        it->second = seq;
      }
    }
  }
  // Exactly one per code under each key it was posted to catches both lost and repeated codes.
  for (uintptr_t key : keys) {
    for (int p = 0; p < kProducers; ++p) {
      if (key != kShared && key != ownKey(p)) continue;
      for (int seq = 0; seq < kCodesPerKey; ++seq)
        ASSERT_EQ(timesTaken[key][encode(p, seq)], 1)
            << "key " << key << " producer " << p << " code " << seq;
    }
  }
}

// Holds the registry lock on a thread of its own until destroyed.
class LockHolder {
 public:
  // The constructor returns only once the thread holds the registry lock.
  LockHolder() {
    thread_ = std::thread([this] {
      std::lock_guard<std::timed_mutex> hold(error_registry::Lock());
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = true;
      changed_.notify_all();
      // The registry lock stays held until the destructor sets release_.
      changed_.wait(lock, [this] { return release_; });
    });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  ~LockHolder() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    changed_.notify_all();
    // After the join the lock_guard has released the registry lock.
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool release_ = false;
  std::thread thread_;
};

// The calls must come back while the lock is still held (a call that waited
// for ever would hang here), and must change nothing.
TEST_F(ErrorRegistry, CallsGiveUpWhileAnotherThreadHoldsTheLock) {
  const uintptr_t key = 5, other = 6;
  set_error(key, 1);
  set_error(other, 2);
  {
    LockHolder holder;
    // Each of these four calls must return while the lock is held.
    set_error(key, 99);
    EXPECT_EQ(get_error(key), 0);
    clear_error(key);
    clear_all_errors();
  }
  // Only the code posted before the lock was taken remains; nothing was cleared.
  EXPECT_EQ(TakeAll(key), (std::vector<int>{1})) << "the blocked post must be dropped";
  EXPECT_EQ(TakeAll(other), (std::vector<int>{2}));
}

}  // namespace
