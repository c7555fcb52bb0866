#include "app/platform/json.h"

#include <gtest/gtest.h>

#include "app/platform/errors.h"

namespace gradeloom {
namespace {

struct TextFormCase {
  const char* json;
  const char* expected;
};

class TextFormTest : public ::testing::TestWithParam<TextFormCase> {};

TEST_P(TextFormTest, GivesTheTextOfAValue) {
  Json object = parseJson(std::string("{\"v\":") + GetParam().json + "}");
  EXPECT_EQ(textForm(object, "v"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, TextFormTest,
                         ::testing::Values(TextFormCase{"12345", "12345"},
                                           TextFormCase{"\"abc\"", "abc"},
                                           TextFormCase{"null", "null"},
                                           TextFormCase{"-7", "-7"},
                                           TextFormCase{"18446744073709551615",
                                                        "18446744073709551615"}));

TEST(Json, AbsentKeyReadsAsNull) {
  EXPECT_EQ(textForm(parseJson("{}"), "v"), "null");
  EXPECT_EQ(textOrDefault(parseJson("{}"), "v", "<unknown>"), "<unknown>");
  EXPECT_EQ(textOrDefault(parseJson("{\"v\":null}"), "v", "<unknown>"), "<unknown>");
}

TEST(Json, WrongKindsFail) {
  EXPECT_THROW(requiredText(parseJson("{}"), "v"), FormatError);
  EXPECT_THROW(requiredText(parseJson("{\"v\":null}"), "v"), FormatError);
  EXPECT_THROW(requiredText(parseJson("{\"v\":1}"), "v"), FormatError);
  EXPECT_THROW(textOrDefault(parseJson("{\"v\":1}"), "v", ""), FormatError);
  EXPECT_THROW(parseJson("{not json"), FormatError);
}

TEST(Json, DateTimesKeepMicroseconds) {
  DateTime t = requiredDateTime(parseJson("{\"t\":\"2024-03-01T17:05:00.123456Z\"}"), "t");
  EXPECT_EQ(t.unixMicroseconds(), 1709312700123456LL);
  EXPECT_EQ(t.toIso8601(), "2024-03-01T17:05:00.123456Z");
  EXPECT_EQ(requiredDateTime(parseJson("{\"t\":\"2024-03-01T18:05:00+01:00\"}"), "t").toIso8601(),
            "2024-03-01T17:05:00.000Z");
  EXPECT_THROW(requiredDateTime(parseJson("{\"t\":\"yesterday\"}"), "t"), FormatError);
}

}  // namespace
}  // namespace gradeloom
