// What an access violation's parameters say: read, write or execute, and the
// address touched.
#pragma once

#include <cstdint>
#include <vector>

struct AccessDetail {
  bool present = false;
  const char* kind = "";  // "read", "write", "execute"
  uint64_t address = 0;
};

// For EXCEPTION_ACCESS_VIOLATION and EXCEPTION_IN_PAGE_ERROR, from the first
// two parameters; `present` false for other codes or missing parameters.
AccessDetail AccessViolationDetail(uint32_t code, const std::vector<uint64_t>& parameters);
