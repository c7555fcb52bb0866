/*
 * Runs the state's REST calls against a local Canvas simulator and checks both what they return
 * and what the simulator recorded. Each test starts from a loaded state that holds the simulator's
 * address and token, scripts routes, data or faults where it needs them, awaits the call, and
 * compares the outcome with the requests sent. The walk over Link headers is driven by a table of
 * cases; the other tests take query encoding, credentials, redirects, charsets and failures one by
 * one.
 */
#include <gtest/gtest.h>

#include "app/platform/errors.h"
#include "app/state/canvas_api/canvas_errors.h"
#include "tests/support/test_environment.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using canvas_sim::RecordedRequest;
using canvas_sim::Reply;
using testing::await;

class RestClientTest : public testing::SimulatorFixture {
 protected:
  // The simulator has to be up first, since its address and token are copied into the state.
  void SetUp() override {
    SimulatorFixture::SetUp();
    observed_ = std::make_unique<testing::ObservedState>();
    // Host and token are set only once loading has ended, so nothing the load does to the state
    // can come after them.
    observed_->waitUntilLoaded();
    state().hostname = sim().authority();
    state().token = sim().token();
  }
  // The reverse order of SetUp: the state goes before the simulator it talks to.
  void TearDown() override {
    observed_.reset();
    SimulatorFixture::TearDown();
  }
  ServerInfoNotifier& state() { return observed_->state; }
  std::string base() const {
    // The cast is needed to call sim() from a const method; it is allowed because GoogleTest
    // creates the fixture as a non-const object.
    return "https://" + const_cast<RestClientTest*>(this)->sim().authority();
  }

 private:
  std::unique_ptr<testing::ObservedState> observed_;
};

// One listing served by hand: page N answers with `pages[N]` and the Link header the case gives.
std::optional<int> refusedStatus(const PagedList& list) {
  // A listing without a refusal gives nullopt, so a case can state "not refused" and a status in
  // the same field and compare them in one check.
  if (!list.refused) return std::nullopt;
  return list.refused->status;
}

struct LinkCase {
  const char* name;
  // Link header of the first page; "{base}" stands for the simulator's address.
  std::string link;
  // Body and status answer every request whose query names neither page 2 nor page 3; those two
  // have the fixed bodies [2] and [3].
  std::string firstBody;
  int firstStatus;
  // Includes the first request, so 1 means that no link was followed.
  int expectedRequests;
  std::vector<int> expectedItems;
  std::optional<int> refusedStatus;
};

class LinkWalkTest : public RestClientTest, public ::testing::WithParamInterface<LinkCase> {};

// Searches from the start again after each replacement, so the new text must not contain the old
// and the old must not be empty, or the loop would not end. An https address put in place of
// "{base}" meets both.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;)
    text.replace(at, from.size(), to);
  return text;
}

TEST_P(LinkWalkTest, FollowsOnlyTheNextRelation) {
  const LinkCase& c = GetParam();
  std::string link = replaceAll(c.link, "{base}", base());
  // The handler holds its own copies of the case and the link, so it does not lean on this
  // function's locals when a request comes in.
  sim().route("GET", "/api/v1/list", [c, link](const RecordedRequest& r) {
    Reply reply;
    if (r.query.find("page=2") != std::string::npos) {
      reply.body = "[2]";
    } else if (r.query.find("page=3") != std::string::npos) {
      reply.body = "[3]";
    } else {
      reply.status = c.firstStatus;
      reply.body = c.firstBody;
      if (!link.empty()) reply.headers.emplace_back("Link", link);
    }
    return reply;
  });
  // The first request's query is a=1, and NextWithTheSameQueryStops depends on it: its next link
  // has another path but the same query, and the walk must end there after one request.
  PagedList list = await(state().getPaginated("/api/v1/list", {{"a", {"1"}}}));
  std::vector<int> items;
  for (const Json& item : list.items) items.push_back(item.get<int>());
  EXPECT_EQ(items, c.expectedItems);
  EXPECT_EQ(static_cast<int>(sim().requestsTo("/api/v1/list").size()), c.expectedRequests);
  EXPECT_EQ(refusedStatus(list), c.refusedStatus);
}

// In TheLaterOfTwoNextLinksWins the first answer [1] names pages 2 and 3 both as next; only page 3
// is asked for, which gives {1, 3} in two requests. The last argument makes each case's name part
// of the test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkWalkTest,
    ::testing::Values(
        LinkCase{"NoLinkHeader", "", "[1]", 200, 1, {1}, std::nullopt},
        LinkCase{
            "OtherRelationsOnly",
            R"(<{base}/api/v1/list?a=1&page=1>; rel="current",<{base}/api/v1/list?a=1&page=1>; rel="first",<{base}/api/v1/list?a=1&page=3>; rel="last")",
            "[1]",
            200,
            1,
            {1},
            std::nullopt},
        LinkCase{"NextWithoutSpaceIsNotRecognised",
                 R"(<{base}/api/v1/list?a=1&page=2>;rel="next")",
                 "[1]",
                 200,
                 1,
                 {1},
                 std::nullopt},
        LinkCase{"NextWithTheSameQueryStops",
                 R"(<{base}/other/path?a=1>; rel="next")",
                 "[1]",
                 200,
                 1,
                 {1},
                 std::nullopt},
        LinkCase{
            "TheLaterOfTwoNextLinksWins",
            R"(<{base}/api/v1/list?a=1&page=2>; rel="next", <{base}/api/v1/list?a=1&page=3>; rel="next")",
            "[1]",
            200,
            2,
            {1, 3},
            std::nullopt},
        LinkCase{"RefusedFirstPageGivesAnEmptyList",
                 "",
                 R"({"errors":[{"message":"Invalid access token."}]})",
                 401,
                 1,
                 {},
                 401},
        LinkCase{"EmptyArrayStopsWithoutReadingTheLink",
                 R"(<{base}/api/v1/list?a=1&page=2>; rel="next")",
                 "[]",
                 200,
                 1,
                 {},
                 std::nullopt},
        LinkCase{
            "NextIsFollowedAndConcatenated",
            R"(<{base}/api/v1/list?a=1&page=1>; rel="current",<{base}/api/v1/list?a=1&page=2>; rel="next")",
            "[1]",
            200,
            2,
            {1, 2},
            std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestClientTest, WalksCanvasPagesInOrderHonouringThePageSize) {
  // At ten per page, 25 courses come as pages of 10, 10 and 5, hence the three requests expected
  // below.
  canvas_sim::Json courses = canvas_sim::Json::array();
  for (int i = 1; i <= 25; ++i)
    courses.push_back({{"id", i}, {"name", "Course " + std::to_string(i)}});
  sim().data()["courses"] = courses;
  PagedList list = await(state().getPaginated("/api/v1/courses"));
  ASSERT_EQ(list.items.size(), 25u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(list.items[i]["id"], i + 1);
  EXPECT_EQ(sim().requestsTo("/api/v1/courses").size(), 3u) << "10 per page by default";
  EXPECT_TRUE(list.complete());
}

TEST_F(RestClientTest, SeveralLinkHeaderLinesAreJoined) {
  sim().route("GET", "/api/v1/list", [this](const RecordedRequest& r) {
    Reply reply;
    reply.body = r.query.find("page=2") != std::string::npos ? "[2]" : "[1]";
    // Only the first page carries links, so the walk ends at page 2. The next relation stands in
    // the second header line: a client that kept just the first line would stop with [1].
    if (r.query.find("page=2") == std::string::npos) {
      reply.headers.emplace_back("Link", "<" + base() + "/api/v1/list?page=1>; rel=\"current\"");
      reply.headers.emplace_back("Link", "<" + base() + "/api/v1/list?page=2>; rel=\"next\"");
    }
    return reply;
  });
  PagedList list = await(state().getPaginated("/api/v1/list"));
  EXPECT_EQ(list.items, Json::parse("[1,2]"));
}

TEST_F(RestClientTest, QueryValuesArePercentEncodedAndListsRepeatTheKey) {
  await(state().getPaginated("/api/v1/courses/7/files", {{"content_types", {"application/json"}},
                                                         {"search_term", {"gradeloom"}},
                                                         {"x", {"a b", "é&"}}}));
  auto requests = sim().requestsTo("/api/v1/courses/7/files");
  ASSERT_EQ(requests.size(), 1u);
  // One key with two values appears twice, in the order given. The space becomes a plus sign, é
  // its two UTF-8 bytes, and the ampersand is escaped so that it does not split the value.
  EXPECT_EQ(requests[0].query,
            "content_types=application%2Fjson&search_term=gradeloom&x=a+b&x=%C3%A9%26");
}

TEST_F(RestClientTest, ThrottlingEndsTheListingAsARefusal) {
  sim().addFault(Fault::throttle("/api/v1/courses"));
  PagedList list = await(state().getPaginated("/api/v1/courses"));
  EXPECT_TRUE(list.items.empty());
  // The refusal comes back in the list and is not thrown. Since a 403 can also mean missing
  // permission, the throttled flag is what tells the two apart.
  EXPECT_EQ(refusedStatus(list), std::optional<int>(403));
  EXPECT_TRUE(list.refused->throttled);
}

TEST_F(RestClientTest, APageThatIsNotAnArrayFails) {
  sim().route("GET", "/api/v1/list", [](const RecordedRequest&) {
    Reply reply;
    reply.body = R"({"not":"an array"})";
    return reply;
  });
  // A successful answer of the wrong shape throws, unlike a refused first page, which gives an
  // empty list with the status noted.
  EXPECT_THROW(await(state().getPaginated("/api/v1/list")), FormatError);
}

TEST_F(RestClientTest, EveryPrimitiveNeedsHostAndToken) {
  // Round 0 has a token but no host, round 1 a host but no token, so each is shown to be required
  // on its own.
  for (int missing = 0; missing < 2; ++missing) {
    state().hostname = missing == 0 ? std::nullopt : std::optional<std::string>(sim().authority());
    state().token = missing == 1 ? std::nullopt : std::optional<std::string>(sim().token());
    EXPECT_THROW(await(state().get("/api/v1/users/self")), NoCredentials);
    // This call and postMultipart are given a full address, yet they still fail when only the
    // hostname is missing.
    EXPECT_THROW(await(state().getUri(base() + "/api/v1/users/self")), NoCredentials);
    EXPECT_THROW(await(state().getPaginated("/api/v1/courses")), NoCredentials);
    EXPECT_THROW(await(state().postMultipart({}, base() + "/api/v1/courses/1/files")),
                 NoCredentials);
    EXPECT_THROW(await(state().getSelf()), NoCredentials);
  }
  // Checked after both rounds: the credentials are tested before anything is sent, so the
  // simulator has seen no request at all.
  EXPECT_TRUE(sim().requests().empty());
}

TEST_F(RestClientTest, TheTokenDoesNotFollowARedirectToAnotherHost) {
  std::string elsewhere = "https://" + sim().uploadAuthority() + "/content/1?verifier=x";
  sim().route("GET", "/api/v1/away", [elsewhere](const RecordedRequest&) {
    Reply reply;
    reply.status = 302;
    reply.headers.emplace_back("Location", elsewhere);
    return reply;
  });
  sim().route("GET", "/api/v1/here", [](const RecordedRequest&) {
    Reply reply;
    reply.status = 307;
    reply.headers.emplace_back("Location", "/api/v1/users/self");
    return reply;
  });
  await(state().get("/api/v1/away"));
  ASSERT_FALSE(sim().requests().empty());
  const RecordedRequest& last = sim().requests().back();
  EXPECT_EQ(last.path, "/content/1");
  EXPECT_FALSE(last.hasHeader("authorization"));
  // The first request did carry the token, which shows that it was dropped on the way to the other
  // host and not missing from the start.
  EXPECT_EQ(sim().requests().front().header("authorization"), "Bearer " + sim().token());

  HttpResponse same = await(state().get("/api/v1/here"));
  EXPECT_EQ(same.status, 200) << "a relative redirect on the same host keeps the token";
  EXPECT_EQ(sim().requests().back().header("authorization"), "Bearer " + sim().token());
}

TEST_F(RestClientTest, AtMostFiveRedirectsAreFollowed) {
  // Hops 0 to 5 each redirect to the next and hop 6 answers. Starting at hop 1 takes five
  // redirects (1 to 2, up to 5 to 6); starting at hop 0 takes six, one over the limit.
  for (int i = 0; i < 6; ++i) {
    std::string next = "/api/v1/hop" + std::to_string(i + 1);
    sim().route("GET", "/api/v1/hop" + std::to_string(i), [next](const RecordedRequest&) {
      Reply reply;
      reply.status = 302;
      reply.headers.emplace_back("Location", next);
      return reply;
    });
  }
  sim().route("GET", "/api/v1/hop6", [](const RecordedRequest&) {
    Reply reply;
    reply.body = "{}";
    return reply;
  });
  EXPECT_EQ(await(state().get("/api/v1/hop1")).status, 200) << "five redirects are allowed";
  EXPECT_THROW(await(state().get("/api/v1/hop0")), HttpError) << "a sixth is not";
}

TEST_F(RestClientTest, BodiesAreDecodedWithTheirCharset) {
  auto serve = [this](const std::string& path, const std::string& contentType,
                      const std::string& body) {
    sim().route("GET", path, [contentType, body](const RecordedRequest&) {
      Reply reply;
      reply.contentType = contentType;
      reply.body = body;
      return reply;
    });
  };
  // In ISO-8859-1 the byte e9 is é, which becomes c3 a9 in UTF-8. Plain text without a charset is
  // read the same way, while JSON without one is taken as UTF-8, so its bytes come through
  // unchanged.
  serve("/api/v1/latin", "text/plain; charset=ISO-8859-1", "caf\xe9");
  serve("/api/v1/plain", "text/plain", "caf\xe9");
  serve("/api/v1/json", "application/json", "\"caf\xc3\xa9\"");
  EXPECT_EQ(await(state().get("/api/v1/latin")).body, "caf\xc3\xa9");
  EXPECT_EQ(await(state().get("/api/v1/plain")).body, "caf\xc3\xa9");
  EXPECT_EQ(await(state().get("/api/v1/json")).body, "\"caf\xc3\xa9\"");
}

TEST_F(RestClientTest, ADroppedConnectionFailsNamingTheAddress) {
  sim().addFault(Fault::drop("/api/v1/users/self"));
  try {
    await(state().get("/api/v1/users/self"));
    // Without this the test would pass when nothing is thrown. FAIL returns from the test and
    // throws nothing, so the handler below does not swallow it.
    FAIL() << "expected a transport failure";
  } catch (const HttpError& e) {
    EXPECT_NE(e.uri.find("/api/v1/users/self"), std::string::npos);
  }
}

TEST_F(RestClientTest, GetSelfRecordsTheSignedInUser) {
  HttpResponse response = await(state().getSelf());
  EXPECT_EQ(response.status, 200);
  // Stops the test here if no user was recorded, since the next lines dereference the optional.
  ASSERT_TRUE(state().currentUser.has_value());
  EXPECT_EQ(state().currentUser->id, "2411");
  EXPECT_EQ(state().currentUser->name, "Dana Whitfield");

  state().token = "wrong";
  // The call has to throw before it touches currentUser: the answer to a wrong token has no user
  // in it, and the earlier record must survive.
  EXPECT_THROW(await(state().getSelf()), FormatError) << "an error body is not a user record";
  EXPECT_EQ(state().currentUser->id, "2411") << "a failed getSelf keeps the previous user";
}

}  // namespace
}  // namespace gradeloom
