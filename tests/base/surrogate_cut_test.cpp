#include "base/surrogate_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SurrogateCut, KeepsWholeCharactersOnly) {
  // U+1F600 is the pair D83D DE00.
  const std::u16string text = u"ab\U0001F600c";  // a b <high> <low> c
  struct Case {
    size_t limit;
    size_t kept;
  } cases[] = {
      {10, 5},  // everything fits
      {5, 5},   // exactly fits
      {4, 4},   // the cut falls after the pair
      {3, 2},   // the cut would keep the high half alone: it goes too
      {2, 2},   // before the pair
      {1, 1},
      {0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CutUnits(text.data(), text.size(), c.limit), c.kept) << "limit " << c.limit;
}

TEST(SurrogateCut, ALoneLowHalfAtTheCutIsKept) {
  // Only a first half is dropped; a low half or a lone low half is text as it is.
  const std::u16string lowFirst = u"a\xDC00\xD800";
  EXPECT_EQ(CutUnits(lowFirst.data(), lowFirst.size(), 2), 2u);
  EXPECT_EQ(CutUnits(lowFirst.data(), lowFirst.size(), 1), 1u);
  const std::u16string highOnly = u"\xDBFF\xDBFF";
  EXPECT_EQ(CutUnits(highOnly.data(), highOnly.size(), 1), 0u);
}

}  // namespace
