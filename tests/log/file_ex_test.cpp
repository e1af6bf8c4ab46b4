#include <gtest/gtest.h>
#include "log/file_ex.h"
#include "support/temp_dir.h"
TEST(FileEx, Smoke) { qktest::TempDir dir; FileEx f; EXPECT_TRUE(f.open((dir / "a.txt").c_str(), "a+b")); EXPECT_EQ(f.size(), 0); }
