/*
 * Checks that replacing a value leaves its key at its first position and that references to stored
 * values outlast growth.
 */
#include "app/platform/ordered_map.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/id_texts.h"

namespace gradeloom {
namespace {

TEST(OrderedMap, KeepsInsertionOrderAndReplacesInPlace) {
  OrderedMap<std::string, int> map;
  map.set("c", 1);
  map.set("a", 2);
  map.set("b", 3);
  map.set("a", 20);
  EXPECT_EQ(map.keys(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(map.values(), (std::vector<int>{1, 20, 3}));
  ASSERT_NE(map.find("a"), nullptr);
  EXPECT_EQ(*map.find("a"), 20);
  EXPECT_EQ(map.find("zz"), nullptr);
}

TEST(OrderedMap, ReferencesSurviveGrowth) {
  OrderedMap<std::string, std::string> map;
  std::string& first = map.set("first", "value");
  // Ten thousand more entries would make contiguous storage reallocate and leave `first` dangling,
  // so the address comparison below would fail.
  for (int i = 0; i < 10000; ++i) map.set(std::to_string(i), "x");
  EXPECT_EQ(&first, map.find("first"));
  EXPECT_EQ(first, "value");
}

}  // namespace
}  // namespace gradeloom
