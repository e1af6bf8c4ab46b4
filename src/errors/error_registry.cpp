/*
 * Keeps a first-in, first-out list of integer error codes for each caller-chosen key, in malloc'd
 * queues linked in one list, all guarded by one timed mutex. set_error appends to the key's queue
 * and creates the queue at the front of the list if needed. get_error pops the oldest code. The
 * clear functions free entries. Each export gives up silently when it cannot get the lock within
 * its bound.
 */
#include "errors/error_registry.h"

#include <cstdlib>

#include "errors/error_queue.h"
#include "qk_errors.h"

namespace {

std::timed_mutex g_lock;
ErrorQueue* g_first = nullptr;  // guarded by g_lock

// Only with the lock held.
ErrorQueue* FindQueue(uintptr_t key) {
  for (ErrorQueue* queue = g_first; queue != nullptr; queue = queue->next)
    if (queue->key == key) return queue;
  return nullptr;
}

void FreeEntries(ErrorQueue* queue) {
  ErrorEntry* entry = queue->first;
  while (entry != nullptr) {
    ErrorEntry* next = entry->next;
    free(entry);
    entry = next;
  }
  queue->first = nullptr;
  queue->last = nullptr;
}

}  // namespace

std::timed_mutex& error_registry::Lock() { return g_lock; }

void set_error(uintptr_t key, int code) {
  std::unique_lock<std::timed_mutex> hold(g_lock, error_registry::kPostWait);
  // A post that cannot get the lock within kPostWait is dropped.
  if (!hold.owns_lock()) return;

  ErrorQueue* queue = FindQueue(key);
  if (queue == nullptr) {
    queue = static_cast<ErrorQueue*>(malloc(sizeof(ErrorQueue)));
    if (queue == nullptr) return;
    *queue = ErrorQueue{key, nullptr, nullptr, g_first};
    g_first = queue;
  }
  auto* entry = static_cast<ErrorEntry*>(malloc(sizeof(ErrorEntry)));
  if (entry == nullptr) return;  // a queue made just now stays, empty
  *entry = ErrorEntry{code, nullptr};
  if (queue->last != nullptr)
    queue->last->next = entry;
  else
    queue->first = entry;
  queue->last = entry;
}

int get_error(uintptr_t key) {
  std::unique_lock<std::timed_mutex> hold(g_lock, error_registry::kReadWait);
  if (!hold.owns_lock()) return 0;

  ErrorQueue* queue = FindQueue(key);
  // 0 also means "no code", so a stored 0 cannot be told apart from an empty or unknown queue.
  if (queue == nullptr || queue->first == nullptr) return 0;
  ErrorEntry* entry = queue->first;
  queue->first = entry->next;
  if (queue->first == nullptr) queue->last = nullptr;
  int code = entry->code;
  free(entry);
  return code;
}

void clear_error(uintptr_t key) {
  std::unique_lock<std::timed_mutex> hold(g_lock, error_registry::kReadWait);
  if (!hold.owns_lock()) return;
  // The queue node itself stays in the list, empty, for later posts.
  if (ErrorQueue* queue = FindQueue(key)) FreeEntries(queue);
}

void clear_all_errors() {
  std::unique_lock<std::timed_mutex> hold(g_lock, error_registry::kReadWait);
  if (!hold.owns_lock()) return;
  ErrorQueue* queue = g_first;
  while (queue != nullptr) {
    ErrorQueue* next = queue->next;
    FreeEntries(queue);
    free(queue);
    queue = next;
  }
  g_first = nullptr;
}
