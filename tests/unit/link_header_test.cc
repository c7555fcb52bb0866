/*
 * Checks how paging addresses are read from a Link header and how a page number is set in one.
 * `nextPageUri` is tried with usable, absent and broken targets, `lastPageNumber` with numeric and
 * other pages, and `withPageNumber` with addresses that do or do not carry a number. The two error
 * policies differ: a bad next link throws `FormatError`, while a last page that cannot be read
 * gives no value.
 */
#include "app/state/canvas_api/link_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/platform/errors.h"

namespace gradeloom {
namespace {

// Serves as the page just fetched. `nextPageUri` returns it unchanged when the header names no
// next page, so equality with the current address marks the end.
constexpr const char* kCurrent = "https://h/api/v1/x?page=1";

struct NextCase {
  const char* header;
  const char* expected;
};

class NextPageTest : public ::testing::TestWithParam<NextCase> {};

TEST_P(NextPageTest, FindsTheNextPage) {
  EXPECT_EQ(nextPageUri(GetParam().header, kCurrent), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, NextPageTest,
    ::testing::Values(
        NextCase{"", kCurrent},
        NextCase{R"(<https://h/api/v1/x?page=2>; rel="next")", "https://h/api/v1/x?page=2"},
        NextCase{R"(<https://h/a?page=1>; rel="current",<https://h/a?page=2>; rel="next")",
                 "https://h/a?page=2"},
        NextCase{R"(<https://h/a?page=9>; rel="last")", kCurrent}));

// Addresses that cannot serve as the next page are a format failure, never a silent stop or
// a request to an empty address.
class BadLinkTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadLinkTest, IsAFormatFailure) {
  EXPECT_THROW(nextPageUri(GetParam(), kCurrent), FormatError);
}

INSTANTIATE_TEST_SUITE_P(Headers, BadLinkTest,
                         ::testing::Values(R"(<https:/..//host/x?page=2>; rel="next")",
                                           R"(<not an address>; rel="next")", R"(<>; rel="next")"));

// The target is 50000 spaces, which is no address, so the call must throw; `FAIL` reports the case
// where it returns instead.
TEST(LinkHeader, MessagesDoNotQuoteAWholeHugeTarget) {
  std::string header = "<" + std::string(50000, ' ') + ">; rel=\"next\"";
  try {
    nextPageUri(header, kCurrent);
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_LT(std::string(e.what()).size(), 400u);
  }
}

}  // namespace
}  // namespace gradeloom

namespace gradeloom {
namespace {

// An input the fuzzer once reported as slow (it was the sanitizer's allocator, not this code):
// kept as a case so that it stays a quick, clean failure or answer.
TEST(LinkHeader, TheFuzzersSlowInputIsReadAtOnce) {
  std::ifstream file(GRADELOOM_SOURCE_DIR "/tests/unit/data/link_header_slow_unit.bin",
                     std::ios::binary);
  // Without this stop a missing file would read as empty input and the test would pass without
  // checking anything.
  ASSERT_TRUE(file);
  // The extra parentheses keep this from being parsed as the declaration of a function named
  // `input`.
  std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The text before the first newline is the header and the rest is the current address. Without a
  // newline `split` is `npos`, so `substr(0, split)` takes the whole input as the header and
  // `kCurrent` stands in.
  std::size_t split = input.find('\n');
  std::string current = split == std::string::npos ? kCurrent : input.substr(split + 1);
  try {
    // Both an answer and a `FormatError` are accepted, and an answer must also pass through
    // `queryOf`. An exception of another type escapes the handler and fails the test.
    queryOf(nextPageUri(input.substr(0, split), current));
  } catch (const FormatError&) {
  }
}

}  // namespace
}  // namespace gradeloom

namespace gradeloom {
namespace {

struct LastPageCase {
  const char* header;
  std::optional<int> last;
};

class LastPageTest : public ::testing::TestWithParam<LastPageCase> {};

TEST_P(LastPageTest, ReadsTheLastPageNumber) {
  EXPECT_EQ(lastPageNumber(GetParam().header), GetParam().last) << GetParam().header;
}

// The first header gives 7 from its `last` link, not the 2 of `next` or the 50 of `per_page`. A
// bookmark is not a number, and 99999999999 does not fit a 32-bit `int`, so both give no value.
INSTANTIATE_TEST_SUITE_P(
    Headers, LastPageTest,
    ::testing::Values(
        LastPageCase{"<https://h/a?page=1&per_page=50>; rel=\"current\","
                     "<https://h/a?page=2&per_page=50>; rel=\"next\","
                     "<https://h/a?page=1&per_page=50>; rel=\"first\","
                     "<https://h/a?page=7&per_page=50>; rel=\"last\"",
                     7},
        LastPageCase{"<https://h/a?page=bookmark:WzEwXQ&per_page=50>; rel=\"next\"", std::nullopt},
        LastPageCase{"<https://h/a?page=bookmark:WzEwXQ>; rel=\"last\"", std::nullopt},
        LastPageCase{"<https://h/a?page=99999999999>; rel=\"last\"", std::nullopt},
        LastPageCase{"", std::nullopt}, LastPageCase{"<not a uri>; rel=\"last\"", std::nullopt}));

// An empty `numbered` means that the address has no numeric page to replace.
struct PageNumberCase {
  const char* uri;
  int page;
  const char* numbered;
};

class PageNumberTest : public ::testing::TestWithParam<PageNumberCase> {};

TEST_P(PageNumberTest, SetsOnlyANumericPage) {
  EXPECT_EQ(withPageNumber(GetParam().uri, GetParam().page), GetParam().numbered) << GetParam().uri;
}

// The parameter name must match whole: `per_page` keeps its 50 and `pages=2` does not count.
// Parameter order and the fragment are kept, and an address without `page` does not get one added.
INSTANTIATE_TEST_SUITE_P(Uris, PageNumberTest,
                         ::testing::Values(PageNumberCase{"https://h/a?page=2&per_page=50", 5,
                                                          "https://h/a?page=5&per_page=50"},
                                           PageNumberCase{"https://h/a?per_page=50&page=2#x", 3,
                                                          "https://h/a?per_page=50&page=3#x"},
                                           PageNumberCase{"https://h/a?pages=2&per_page=50", 3, ""},
                                           PageNumberCase{"https://h/a?page=bookmark:WzEwXQ", 3,
                                                          ""},
                                           PageNumberCase{"https://h/a", 3, ""}));

}  // namespace
}  // namespace gradeloom
