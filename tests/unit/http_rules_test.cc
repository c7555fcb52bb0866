/*
 * Checks the rules around requests: which addresses may carry the token, what failure texts show,
 * how text is escaped for an address, and how long to wait after throttling. The token rule runs
 * as one test per table row; the others go through their cases inside a single test. The tests
 * share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "app/platform/errors.h"
#include "app/platform/http.h"
#include "app/state/canvas_api/canvas_errors.h"
#include "app/state/canvas_api/request_pace.h"

namespace gradeloom {
namespace {

struct TokenScopeCase {
  const char* uri;
  const char* authority;
  bool allowed;
};

class TokenScopeTest : public ::testing::TestWithParam<TokenScopeCase> {};

TEST_P(TokenScopeTest, TheTokenGoesOnlyOverHttpsToItsOwnHost) {
  EXPECT_EQ(mayCarryToken(GetParam().uri, GetParam().authority), GetParam().allowed)
      << GetParam().uri << " for " << GetParam().authority;
}

// Scheme, host and port must all match. Letter case in the host is ignored and port 443 equals no
// port, being the https default. A host that merely begins with the authority is a different host,
// and an empty authority matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenScopeTest,
    ::testing::Values(
        TokenScopeCase{"https://canvas.example.edu/api/v1/x", "canvas.example.edu", true},
        TokenScopeCase{"https://CANVAS.example.edu:443/x", "canvas.example.edu", true},
        TokenScopeCase{"http://canvas.example.edu/x", "canvas.example.edu", false},
        TokenScopeCase{"https://files.example.net/x", "canvas.example.edu", false},
        TokenScopeCase{"https://canvas.example.edu.evil.net/x", "canvas.example.edu", false},
        TokenScopeCase{"https://canvas.example.edu:8443/x", "canvas.example.edu", false},
        TokenScopeCase{"https://127.0.0.1:4000/x", "127.0.0.1:4000", true},
        TokenScopeCase{"https://127.0.0.1:4001/x", "127.0.0.1:4000", false},
        TokenScopeCase{"https://canvas.example.edu/x", "", false},
        TokenScopeCase{"not a uri", "canvas.example.edu", false}));

// A failure's text, printed on the console, never carries a download address's verifier.
TEST(FailureTexts, NameAnAddressWithoutItsQuery) {
  const std::string download =
      "https://h.edu/files/88001/download?download_frd=1&verifier=SECRETuuid";
  const std::vector<std::string> texts = {
      HttpError(download, "Connection refused").what(),
      RequestRefused(download, 500, false).what(),
      RequestRefused(download + "#top", 403, true).what(),
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("SECRETuuid"), std::string::npos) << text;
    EXPECT_NE(text.find("https://h.edu/files/88001/download"), std::string::npos) << text;
  }
  EXPECT_EQ(HttpError(download, "x").uri, download) << "the whole address stays for the code";
}

// `é` is escaped as its two UTF-8 bytes. A slash inside a path segment is escaped too, so `1/../2`
// stays one segment instead of leading to another path.
TEST(Encoding, QueryComponentsAndPathSegments) {
  EXPECT_EQ(encodeQueryComponent("application/json"), "application%2Fjson");
  EXPECT_EQ(encodeQueryComponent("a b-c.d_e~f"), "a+b-c.d_e~f");
  EXPECT_EQ(encodeQueryComponent("é&="), "%C3%A9%26%3D");
  EXPECT_EQ(encodePathSegment("118"), "118");
  EXPECT_EQ(encodePathSegment("1/../2"), "1%2F..%2F2");
  EXPECT_EQ(encodePathSegment("a?b#c"), "a%3Fb%23c");
}

}  // namespace
}  // namespace gradeloom

namespace gradeloom {
namespace {

// Without a Retry-After the wait doubles from 30000 ms and stops at 120000; a ninth answer would
// otherwise reach 7680000. A Retry-After in seconds replaces that, even when it is 0, but is
// capped at 600000 ms.
TEST(ThrottledDelayTest, GrowsUntilTwoMinutesUnlessTheServerSays) {
  struct Case {
    unsigned answersInARow;
    std::optional<unsigned> retryAfter;
    unsigned delayMs;
  };
  const std::vector<Case> cases = {
      {1, std::nullopt, 30000},
      {2, std::nullopt, 60000},
      {3, std::nullopt, 120000},
      {9, std::nullopt, 120000},
      {1, 5u, 5000},
      {3, 0u, 0},
      {1, 3600u, 600000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RequestPace::throttledDelayMs(c.answersInARow, c.retryAfter), c.delayMs)
        << c.answersInARow << " in a row, Retry-After " << c.retryAfter.value_or(-1);
}

}  // namespace
}  // namespace gradeloom
