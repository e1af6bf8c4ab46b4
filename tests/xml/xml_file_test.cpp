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
  EXPECT_FALSE(nothing.Close());
}

TEST(XmlFile, ClosesOnce) {
  TempDir dir;
  qktest::WriteText(dir / L"some.xml", "<a/>");
  XmlFile file((dir / L"some.xml").c_str(), L"rb");
  ASSERT_NE(file.get(), nullptr);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.get(), nullptr);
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
