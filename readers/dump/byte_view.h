// ByteView: bounded little-endian reads from bytes someone else owns (a dump
// file, a PE file). Every read names its offset and says whether the bytes
// were there, so that a reader of outside files never steps past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

  // Whether [offset, offset + length) lies inside the bytes.
  bool Holds(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // The bytes [offset, offset + length), or an empty view when they are not all there.
  ByteView Sub(uint64_t offset, uint64_t length) const {
    if (!Holds(offset, length)) return ByteView();
    return ByteView(data_ + offset, static_cast<size_t>(length));
  }

  bool U8(uint64_t offset, uint8_t* out) const { return Read(offset, out, 1); }
  bool U16(uint64_t offset, uint16_t* out) const { return Read(offset, out, 2); }
  bool U32(uint64_t offset, uint32_t* out) const { return Read(offset, out, 4); }
  bool U64(uint64_t offset, uint64_t* out) const { return Read(offset, out, 8); }

  // Little-endian values at offsets the caller has checked with Holds.
  uint16_t U16At(uint64_t offset) const { return static_cast<uint16_t>(Le(offset, 2)); }
  uint32_t U32At(uint64_t offset) const { return static_cast<uint32_t>(Le(offset, 4)); }
  uint64_t U64At(uint64_t offset) const { return Le(offset, 8); }

 private:
  template <class T>
  bool Read(uint64_t offset, T* out, size_t width) const {
    if (!Holds(offset, width)) return false;
    *out = static_cast<T>(Le(offset, width));
    return true;
  }
  uint64_t Le(uint64_t offset, size_t width) const {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t{data_[offset + i]} << (8 * i);
    return value;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
