#include "format/exception_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fault report writes a code's description and the dump reader names the
// code: both from the one table.
TEST(ExceptionCodes, NamesAndDescriptionsOfOneTable) {
  struct Case {
    uint32_t code;
    const char* name;         // null: not in the table
    const char* description;  // its start
  };
  const Case cases[] = {
      {0xC0000005, "EXCEPTION_ACCESS_VIOLATION", "The thread tried to read from or write to"},
      {0x80000003, "EXCEPTION_BREAKPOINT", "A breakpoint was encountered. "},
      {0xC00000FD, "EXCEPTION_STACK_OVERFLOW", "The thread used up its stack."},
      {0x00000000, nullptr, "Unknow code ."},
      {0xE06D7363, "Microsoft C++ exception", ""},
      {0x12345678, nullptr, "Unknow code ."},
  };
  for (const Case& c : cases) {
    const char* name = ExceptionCodeName(c.code);
    const char* description = ExceptionCodeDescription(c.code);
    ASSERT_NE(description, nullptr) << std::hex << c.code;
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << std::hex << c.code;
      EXPECT_STREQ(description, c.description);
    } else {
      EXPECT_STREQ(name, c.name);
      EXPECT_EQ(std::string(description).rfind(c.description, 0), 0u) << description;
    }
  }
}

}  // namespace
