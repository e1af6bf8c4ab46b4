// An owning COM interface pointer: Release on destruction, nothing else.
#pragma once

#include <unknwn.h>

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  // For the calls that hand out an interface: the pointer must be empty.
  void** out() { return reinterpret_cast<void**>(&p_); }
  T** typed_out() { return &p_; }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};
