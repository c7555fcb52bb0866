/*
 * Checks how JSON text is parsed and how single members are read from it as text or times. Input
 * that is malformed, too deep, too long or of the wrong kind has to end in a `FormatError` with a
 * short message. The remaining tests fix what survives parsing: member order, repeated names,
 * large integers and fractions of a second.
 */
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
  // The case's text is spliced in unquoted, so a string case has to bring its own quotes.
  Json object = parseJson(std::string("{\"v\":") + GetParam().json + "}");
  EXPECT_EQ(textForm(object, "v"), GetParam().expected);
}

// The last number is 2^64 - 1: it overflows a signed 64-bit integer and would be rounded as a
// double, so its exact digits show that it is kept unsigned.
INSTANTIATE_TEST_SUITE_P(
    Values, TextFormTest,
    ::testing::Values(TextFormCase{"12345", "12345"}, TextFormCase{"\"abc\"", "abc"},
                      TextFormCase{"null", "null"}, TextFormCase{"-7", "-7"},
                      TextFormCase{"18446744073709551615", "18446744073709551615"}));

TEST(Json, AbsentKeyReadsAsNull) {
  EXPECT_EQ(textForm(parseJson("{}"), "v"), "null");
  EXPECT_EQ(textOrDefault(parseJson("{}"), "v", "<unknown>"), "<unknown>");
  EXPECT_EQ(textOrDefault(parseJson("{\"v\":null}"), "v", "<unknown>"), "<unknown>");
}

// Unlike `textForm`, these readers do not turn a number into text. The default of `textOrDefault`
// covers an absent or null member, not one of the wrong kind.
TEST(Json, WrongKindsFail) {
  EXPECT_THROW(requiredText(parseJson("{}"), "v"), FormatError);
  EXPECT_THROW(requiredText(parseJson("{\"v\":null}"), "v"), FormatError);
  EXPECT_THROW(requiredText(parseJson("{\"v\":1}"), "v"), FormatError);
  EXPECT_THROW(textOrDefault(parseJson("{\"v\":1}"), "v", ""), FormatError);
  EXPECT_THROW(parseJson("{not json"), FormatError);
}

// An offset is converted to UTC, so 18:05+01:00 prints as 17:05Z. A whole second still prints
// three decimals, while microseconds print six.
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

namespace gradeloom {
namespace {

// The object around the arrays is a level of its own, so the whole depth is `depth + 1`. That is
// why `kMaxJsonDepth - 1` arrays just fit and `kMaxJsonDepth` are one too many.
std::string nested(std::size_t depth) {
  return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"b\":0}";
}

TEST(JsonLimits, DeepNestingIsAFormatFailureNotACrash) {
  EXPECT_NO_THROW(parseJson(nested(kMaxJsonDepth - 1)));
  EXPECT_THROW(parseJson(nested(kMaxJsonDepth)), FormatError);
  // Deep enough to overflow the stack of a recursive copy or parse.
  EXPECT_THROW(parseJson(nested(200000)), FormatError);
  EXPECT_THROW(parseJson("{\"name\":\"x\",\"id\":" + std::string(100000, '[')), FormatError);
}

// The limit counts every byte, whitespace included: `[1,2,3]` is exactly 7, and the trailing space
// makes it 8.
TEST(JsonLimits, ATextLongerThanTheLimitIsRefused) {
  EXPECT_NO_THROW(parseJson("[1,2,3]", 7));
  EXPECT_THROW(parseJson("[1,2,3] ", 7), FormatError);
}

TEST(JsonLimits, MessagesQuoteAtMostAShortPieceOfTheInput) {
  std::string huge = "\"" + std::string(100000, 'x');
  try {
    parseJson(huge);
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_LT(std::string(e.what()).size(), 400u);
  }
  EXPECT_EQ(excerpt("short"), "short");
  EXPECT_EQ(excerpt(std::string(100, 'y'), 10), std::string(10, 'y') + "…");
  // `é` takes bytes 2 and 3, so a cut after 2 bytes would halve it; the excerpt falls back to 1
  // byte.
  EXPECT_EQ(excerpt("aé", 2), "a…") << "a UTF-8 sequence is never split";
}

// A repeated member name keeps its first place and takes its last value, in small objects
// (scanned) and large ones (indexed) alike.
TEST(JsonParse, RepeatedNamesKeepTheFirstPlaceAndTheLastValue) {
  Json small = parseJson(R"({"a":1,"b":2,"a":3})");
  EXPECT_EQ(small.dump(), R"({"a":3,"b":2})");
  // Writes 41 members under 40 names, as `k5` comes twice. It must stay sixth and hold the later
  // text instead of 5.
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k5\":\"again\"}";
  Json large = parseJson(text);
  EXPECT_EQ(large.size(), 40u);
  EXPECT_EQ(large.begin().key(), "k0");
  EXPECT_EQ(large["k5"], "again");
  EXPECT_EQ(std::next(large.begin(), 5).key(), "k5");
}

TEST(JsonParse, KeepsMemberOrderAndEveryKindOfValue) {
  const char* text =
      R"({"z":null,"y":true,"x":-3,"w":18446744073709551615,"v":1.5,"u":"é","t":[{},[]]})";
  // The comparison is byte for byte, so the input has no spaces between its tokens.
  EXPECT_EQ(parseJson(text).dump(), text);
}

TEST(JsonParse, AnIdThatIsAnArrayOrObjectIsAFormatFailure) {
  EXPECT_THROW(textForm(parseJson(R"({"id":[[1]]})"), "id"), FormatError);
  EXPECT_THROW(textForm(parseJson(R"({"id":{"x":1}})"), "id"), FormatError);
  EXPECT_EQ(textForm(parseJson(R"({"id":true})"), "id"), "true");
}

}  // namespace
}  // namespace gradeloom
