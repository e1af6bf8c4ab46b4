// The XML classes' file opener.
#include "xml/xml_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"

using qktest::TempDir;

namespace {

TEST(XmlFile, OpensNothingForNullOrEmptyPaths) {
  TempDir dir;
  EXPECT_EQ(XmlFile(nullptr, L"rb").get(), nullptr);
  EXPECT_EQ(XmlFile(L"", L"w").get(), nullptr);
  EXPECT_EQ(XmlFile((dir / L"missing.xml").c_str(), L"rb").get(), nullptr);
  XmlFile nothing(nullptr, L"rb");
  std::vector<char> bytes;
  EXPECT_FALSE(nothing.ReadAll(&bytes));
  EXPECT_FALSE(nothing.Rewind());
  EXPECT_FALSE(nothing.Close());
}

TEST(XmlFile, ReadsEverythingAndRewinds) {
  TempDir dir;
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += std::to_string(i) + ",";
  qktest::WriteText(dir / L"big.xml", text);

  XmlFile file((dir / L"big.xml").c_str(), L"rb");
  ASSERT_NE(file.get(), nullptr);
  std::vector<char> bytes;
  ASSERT_TRUE(file.ReadAll(&bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
  ASSERT_TRUE(file.Rewind());
  char start[4] = {};
  EXPECT_EQ(fread(start, 1, 3, file.get()), 3u);
  EXPECT_EQ(std::string(start), text.substr(0, 3));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());  // already closed
}

// Data still in the stream's buffer fails to reach a device that refuses
// every byte: closing must say so.
TEST(XmlFile, CloseReportsBufferedDataThatWasNotWritten) {
  XmlFile file(L"Z:\\dev\\full", L"w");
  if (file.get() == nullptr) GTEST_SKIP() << "needs a device that refuses writes";
  ASSERT_EQ(setvbuf(file.get(), nullptr, _IOFBF, 4096), 0);
  ASSERT_GE(fputs("<root />\n", file.get()), 0);  // buffered: no error yet
  EXPECT_EQ(ferror(file.get()), 0);
  EXPECT_FALSE(file.Close());
}

}  // namespace
