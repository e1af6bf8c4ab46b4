// Internals of the error registry that tests reach: the one lock that the four
// exports take, so that a test can hold it and watch the bounded waits.
#pragma once

#include <chrono>
#include <mutex>

namespace error_registry {

// How long each export waits for the lock before it gives up.
constexpr std::chrono::milliseconds kPostWait{1000};
constexpr std::chrono::milliseconds kReadWait{100};

std::timed_mutex& Lock();

}  // namespace error_registry
