// The error registry: three worker threads post codes under keys of their own
// and under one shared key; the main thread takes them out, oldest first.
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "demo.h"
#include "qk_errors.h"

void RunErrorsDemo(const DemoContext&) {
  Section("Error registry");
  const uintptr_t shared = 0x5EED;
  std::vector<std::thread> workers;
  for (int w = 1; w <= 3; ++w) {
    workers.emplace_back([w, shared] {
      for (int i = 1; i <= 3; ++i) set_error(static_cast<uintptr_t>(w), w * 100 + i);
      set_error(shared, -w);
    });
  }
  for (auto& worker : workers) worker.join();

  for (uintptr_t key = 1; key <= 3; ++key) {
    printf("key %llu:", static_cast<unsigned long long>(key));
    for (int code; (code = get_error(key)) != 0;) printf(" %d", code);
    printf("\n");
  }
  printf("shared key (one code per worker, in the order they came):");
  for (int code; (code = get_error(shared)) != 0;) printf(" %d", code);
  printf("\n");

  set_error(7, 70);
  set_error(7, 71);
  set_error(8, 80);
  clear_error(7);
  printf("after clear_error(7): key 7 gives %d, key 8 gives %d\n", get_error(7), get_error(8));
  set_error(9, 90);
  clear_all_errors();
  printf("after clear_all_errors: key 9 gives %d\n", get_error(9));
}
