// The registry's nodes: one queue per key, holding that key's pending codes
// oldest first. Both are plain C structures, allocated with malloc and freed
// with free by the registry alone.
#pragma once

#include <cstdint>

struct ErrorEntry {
  int32_t code;
  ErrorEntry* next;  // the next newer code of the same key; null at the end
};

struct ErrorQueue {
  uintptr_t key;
  ErrorEntry* first;  // oldest; null when empty
  ErrorEntry* last;   // newest; null when empty
  ErrorQueue* next;   // the next queue of the registry; null at the end
};
