// set_error/get_error pairs per second: one thread, then two threads on keys
// of their own (contending for the registry lock), then one thread behind a
// thousand other keys (the linear walk to find a key).
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "qk_errors.h"

namespace {

constexpr int kPairs = 200000;

bool Pairs(uintptr_t key) {
  bool ok = true;
  for (int i = 1; i <= kPairs; ++i) {
    set_error(key, i);
    ok &= get_error(key) == i;
  }
  return ok;
}

// Pairs per second over all threads, best of a few rounds.
double Rate(int threads, uintptr_t firstKey, bool* ok) {
  double seconds = bench::Best(10, [&] {
    std::vector<std::thread> workers;
    std::vector<char> results(threads, 0);
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] { results[t] = Pairs(firstKey + t); });
    for (auto& w : workers) w.join();
    for (char r : results) *ok &= r != 0;
  });
  return threads * double{kPairs} / seconds;
}

}  // namespace

int main() {
  bool ok = true;
  clear_all_errors();
  double one = Rate(1, 1, &ok);
  double two = Rate(2, 1, &ok);
  for (uintptr_t k = 0; k < 1000; ++k) set_error(1000 + k, 1);
  double crowded = Rate(1, 100000, &ok);  // its queue is the newest, found first
  clear_all_errors();
  set_error(99, 1);
  get_error(99);
  for (uintptr_t k = 0; k < 1000; ++k) set_error(5000 + k, 1);
  double behind = Rate(1, 99, &ok);  // its queue lies behind a thousand newer ones
  clear_all_errors();

  printf("Error registry, set_error + get_error pairs\n");
  printf("  %-44s %12.0f pairs/s\n", "1 thread", one);
  printf("  %-44s %12.0f pairs/s\n", "2 threads, a key each", two);
  printf("  %-44s %12.3f\n", "2 threads / 1 thread", two / one);
  printf("  %-44s %12.0f pairs/s\n", "1 thread, key found first of 1001", crowded);
  printf("  %-44s %12.0f pairs/s\n", "1 thread, key behind 1000 others", behind);
  printf("  %-44s %12.3f\n", "behind 1000 / found first", behind / crowded);
  printf("  codes %s\n", ok ? "all read back" : "LOST");
  return ok ? 0 : 1;
}
