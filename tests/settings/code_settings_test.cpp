/*
 * Checks the settings a caller sets in code through qk_settings.h: the playdump speed accumulates
 * what each call adds, with zero resetting it to 1; every getter returns its own setter's value,
 * also after later changes; and GetGpuEncodeType and GetZOVCurrentOpenclWhichAPI skip null output
 * pointers.
 */
#include <gtest/gtest.h>

#include "qk_settings.h"

namespace {

TEST(CodeSettings, PlaydumpSpeedAccumulatesAndZeroResets) {
  SetPlaydumpSpeed(0);
  EXPECT_EQ(GetPlaydumpSpeed(), 1);
  const struct {
    int value;
    int speed;
  } steps[] = {{3, 4}, {-2, 2}, {5, 7}, {0, 1}, {-1, 0}, {-4, -4}, {0, 1}};
  for (const auto& step : steps) {
    SetPlaydumpSpeed(step.value);
    EXPECT_EQ(GetPlaydumpSpeed(), step.speed) << "after adding " << step.value;
  }
}

// Distinct values in every setting at once: a getter wired to another
// setting's value shows.
TEST(CodeSettings, EachGetterAnswersItsOwnSetter) {
  SetGpuEncodeType(11, -12, 13);
  SetInterBlackList(21);
  SetZOVCurrentOpenclWhichAPI(31);
  SetWinAtiVideoCardType(41);

  int a = 0, b = 0, c = 0, api = 0;
  GetGpuEncodeType(&a, &b, &c);
  GetZOVCurrentOpenclWhichAPI(&api);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, -12);
  EXPECT_EQ(c, 13);
  EXPECT_EQ(GetInterBackList(), 21);
  EXPECT_EQ(api, 31);
  EXPECT_EQ(GetWinAtiVideoCardType(), 41);

  SetWinAtiVideoCardType(-1);
  SetZOVCurrentOpenclWhichAPI(2);
  GetZOVCurrentOpenclWhichAPI(&api);
  EXPECT_EQ(GetWinAtiVideoCardType(), -1);
  EXPECT_EQ(api, 2);
  EXPECT_EQ(GetInterBackList(), 21);
}

TEST(CodeSettings, NullOutputPointersAreSkipped) {
  SetGpuEncodeType(1, 2, 3);
  int b = 0;
  GetGpuEncodeType(nullptr, &b, nullptr);
  EXPECT_EQ(b, 2);
  int a = 0, c = 0;
  GetGpuEncodeType(&a, nullptr, &c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(c, 3);
  GetZOVCurrentOpenclWhichAPI(nullptr);
}

}  // namespace
