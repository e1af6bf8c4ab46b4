// Input as a fuzz target hands it to the code under test: a heap block of
// exactly the bytes the call may read, so that AddressSanitizer sees any read
// past them. No terminator unless the interface promises one; a std::string
// or a larger buffer would hide a read one past the end.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

template <class Byte>
class ExactBlock {
 public:
  // `size` bytes of `data`, and `terminated`: a 0 behind them.
  ExactBlock(const void* data, size_t size, bool terminated = false)
      : block_(new Byte[size + (terminated ? 1 : 0) + (size == 0 && !terminated ? 1 : 0)]) {
    // AddressSanitizer lets a block of size 0 be read: an empty input
    // starts one past a block of one byte instead, where every read shows.
    start_ = block_.get() + (size == 0 && !terminated ? 1 : 0);
    if (size > 0) std::memcpy(start_, data, size);
    if (terminated) start_[size] = 0;
  }
  Byte* get() const { return start_; }

 private:
  std::unique_ptr<Byte[]> block_;
  Byte* start_;
};

// `size` bytes, nothing readable behind them.
template <class Byte = unsigned char>
ExactBlock<Byte> ExactBytes(const void* data, size_t size) {
  return ExactBlock<Byte>(data, size);
}

// `length` characters and the terminator the interface asks for.
inline ExactBlock<char> ExactText(const char* text, size_t length) {
  return ExactBlock<char>(text, length, true);
}
