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

TEST(Formatted, PiecesGoWhereThePatternSays) {
  struct Case {
    const char* pattern;
    std::initializer_list<std::string_view> pieces;
    const char* expected;
  };
  const Case cases[] = {
      {"Claimed %s", {"Ada Lovelace"}, "Claimed Ada Lovelace"},
      {"Hand over %s of %s?", {"3 items", "Ravi"}, "Hand over 3 items of Ravi?"},
      // A translation may put the pieces in another order.
      {"%2$s: %1$s", {"first", "second"}, "second: first"},
      {"100%% of %s", {"them"}, "100% of them"},
      // A piece holding a placeholder is not read again.
      {"%s and %s", {"%s", "b"}, "%s and b"},
      // Too few pieces, or a placeholder the helper does not know, stay as written.
      {"%s and %s", {"a"}, "a and %s"},
      {"%d%", {}, "%d%"},
      {"%3$s", {"a"}, "%3$s"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.pattern, c.pieces), c.expected) << c.pattern;
}

}  // namespace
}  // namespace gradeloom
