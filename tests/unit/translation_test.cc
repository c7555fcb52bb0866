// Counts with their nouns: the singular for one, the plural for every other count (the English
// catalogue, which is the texts as written).
#include "app/platform/translation.h"

#include <gtest/gtest.h>

namespace gradeloom {
namespace {

TEST(Counted, OneTakesTheSingularEveryOtherCountThePlural) {
  struct Case {
    unsigned long count;
    const char* expected;
  };
  const Case cases[] = {{0, "0 students"},   {1, "1 student"},    {2, "2 students"},
                        {11, "11 students"}, {21, "21 students"}, {800, "800 students"}};
  for (const Case& c : cases)
    EXPECT_EQ(counted(c.count, "%lu student", "%lu students"), c.expected) << c.count;
  EXPECT_EQ(
      counted(1, "Change %lu claim that is held now?", "Change %lu claims that are held now?"),
      "Change 1 claim that is held now?");
  EXPECT_EQ(
      counted(3, "Change %lu claim that is held now?", "Change %lu claims that are held now?"),
      "Change 3 claims that are held now?");
}

}  // namespace
}  // namespace gradeloom
