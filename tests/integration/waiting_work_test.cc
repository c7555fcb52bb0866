// The waiting work of a course: the whole listing, and the refresh that asks Canvas only for
// what was submitted or graded since.
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "app/state/canvas_api/request_pace.h"
#include "tests/support/test_environment.h"
#include "tests/support/waiting_counts.h"
#include "tools/canvas_sim/records.h"

namespace gradeloom {
namespace {

using namespace testing;

constexpr const char* kSubmissions = "/api/v1/courses/118/students/submissions";

// Runs `task` to its end, telling when it has ended and how.
Task<void> noteEnd(Task<void> task, bool* ended, std::exception_ptr* error) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
  *ended = true;
}

class WaitingWorkTest : public ConnectedFixture {
 protected:
  void SetUp() override {
    ConnectedFixture::SetUp();
    state().courseInfos.set("118", CourseInfo("Data Structures (Fall)"));
    await(state().populateCourse("118"));
    // Every waiting submission of the first assignment is the signed-in TA's.
    state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2411"));
    ASSERT_TRUE(waitUntilQuiet());
    await(state().getUngraded("118"));
  }

  // Each queue's submission ids (the key "" for work no one grades).
  std::map<std::string, std::set<std::string>> queues() {
    std::map<std::string, std::set<std::string>> out;
    if (!state().courseInfo("118")) return out;
    const CourseInfo& info = *state().courseInfo("118");
    for (const auto& [grader, list] : info.ungradedByGrader)
      for (const Submission& s : list) out[grader.text()].insert(s.id);
    for (const Submission& s : info.ungradedWithoutGrader) out[""].insert(s.id);
    return out;
  }
  std::vector<canvas_sim::RecordedRequest> listings() { return sim().requestsTo(kSubmissions); }
  static bool asks(const canvas_sim::RecordedRequest& r, const std::string& parameter) {
    return r.query.find(parameter + "=") != std::string::npos;
  }
};

// Graded in the browser, submitted anew, submitted again after a grade: two short listings
// bring the queues to what a whole listing shows.
TEST_F(WaitingWorkTest, ARefreshAsksOnlyForWhatChanged) {
  ASSERT_EQ(queues()["2411"].size(), 8u);
  sim().gradeSubmission("118", 700201);  // 3101's first assignment
  sim().gradeSubmission("118", 700203);  // 3102's first assignment, then submitted again
  sim().submit("118", canvas_sim::records::submission(700203, 9001, 3102, "", nullptr));
  // Canvas keeps the grade's time on a submission sent again: it is in both listings.
  for (canvas_sim::Json& s : sim().data()["submissions"]["118"])
    if (s["id"] == 700203) s["graded_at"] = s["submitted_at"];
  sim().submit("118", canvas_sim::records::submission(700299, 9001, 3105, "", nullptr));
  sim().clearRequests();

  await(state().refreshUngraded("118"));
  ASSERT_EQ(listings().size(), 2u);
  EXPECT_NE(asks(listings()[0], "submitted_since"), asks(listings()[1], "submitted_since"));
  EXPECT_NE(asks(listings()[0], "graded_since"), asks(listings()[1], "graded_since"));
  const auto refreshed = queues();
  EXPECT_FALSE(refreshed.at("2411").contains("700201")) << "graded";
  EXPECT_TRUE(refreshed.at("2411").contains("700203")) << "submitted again after its grade";
  EXPECT_TRUE(refreshed.at("2411").contains("700299")) << "submitted anew";
  EXPECT_EQ(state().courseInfo("118")->ungraded("2411").size(), 8u) << "each once";

  sim().clearRequests();
  await(state().getUngraded("118"));
  EXPECT_EQ(listings().size(), 3u) << "one part for each of the three assignments";
  for (const auto& listing : listings()) EXPECT_FALSE(asks(listing, "submitted_since"));
  EXPECT_EQ(queues(), refreshed) << "the same queues as the whole listing";
}

// The queues hold what Canvas counts as needing a grade: quiz answers waiting for a person and
// a removed grade are in, an excused or inactive student's work is out, and an assignment made
// since the course was opened is listed. After the whole listing each assignment's count is
// Canvas's own.
TEST_F(WaitingWorkTest, TheQueuesHoldWhatCanvasCounts) {
  canvas_sim::Json* quiz = sim().submissionOf("118", 700201);
  (*quiz)["workflow_state"] = "pending_review";
  (*quiz)["score"] = 4;
  sim().gradeSubmission("118", 700203);
  sim().removeGrade("118", 700203);
  sim().setEnrollmentState("118", 3103, "inactive");  // 700205
  sim().excuse("118", 700207);
  sim().submit("118", canvas_sim::Json(*sim().submissionOf("118", 700207)));
  sim().gradeSubmission("118", 700209);
  // A new assignment, graded anonymously, with work waiting.
  canvas_sim::Json essay = canvas_sim::records::assignment(9003, "Essay", 10.0, 501);
  essay["anonymize_students"] = true;
  sim().data()["assignment_groups"]["118"][0]["assignments"].push_back(essay);
  sim().submit("118", canvas_sim::records::submission(700301, 9003, 3106, "", nullptr));
  state().setGrading("9003", "118", AssignmentGrading("9003", Grading::single, "2411"));
  ASSERT_TRUE(waitUntilQuiet());
  sim().clearRequests();

  await(state().getUngraded("118"));
  const auto mine = queues()["2411"];
  EXPECT_TRUE(mine.contains("700201")) << "quiz answers waiting for a person";
  EXPECT_TRUE(mine.contains("700203")) << "a grade removed";
  EXPECT_FALSE(mine.contains("700205")) << "a student no longer active";
  EXPECT_FALSE(mine.contains("700207")) << "excused, then submitted again";
  EXPECT_FALSE(mine.contains("700209")) << "graded";
  EXPECT_TRUE(mine.contains("700301")) << "an assignment made since the course was opened";
  const CourseInfo& info = *state().courseInfo("118");
  ASSERT_TRUE(info.assignment("9003"));
  EXPECT_TRUE(info.assignment("9003")->anonymizeStudents);
  for (const Submission& s : info.ungraded("2411")) {
    if (s.id == "700301") {
      EXPECT_TRUE(s.anonymousId) << "its grading page's anonymous id";
    }
  }

  // Each assignment's count of waiting students beside Canvas's own.
  for (const auto& [id, counts] : testing::waitingCountsBesideCanvas(info, sim(), "118"))
    EXPECT_EQ(counts.first, counts.second) << "assignment " << id;
  // Only what the course-wide listing could not find was listed again, each record whatever
  // its state.
  std::size_t again = 0;
  for (const auto& listing : listings())
    if (!asks(listing, "workflow_state%5B%5D")) {
      ++again;
      EXPECT_TRUE(asks(listing, "enrollment_state")) << listing.query;
    }
  EXPECT_EQ(again, 2u) << "the removed grade's assignment and the new one";
}

// What the two filters cannot show (a grade removed, a submission deleted) waits for the whole
// listing, which a refresh runs once half an hour has passed since the last.
TEST_F(WaitingWorkTest, EveryHalfHourARefreshListsEverything) {
  canvas_sim::Json& all = sim().data()["submissions"]["118"];
  all.erase(all.begin());  // 700201 deleted
  sim().clearRequests();
  await(state().refreshUngraded("118"));
  EXPECT_TRUE(queues()["2411"].contains("700201")) << "a deletion does not show in the filters";

  clock().advance(static_cast<unsigned>(ServerInfoNotifier::kWholeListingEveryUs / 1000));
  sim().clearRequests();
  await(state().refreshUngraded("118"));
  ASSERT_EQ(listings().size(), 3u);
  for (const auto& listing : listings()) {
    EXPECT_FALSE(asks(listing, "submitted_since"));
    EXPECT_TRUE(asks(listing, "assignment_ids%5B%5D")) << "the whole listing, by assignment";
  }
  EXPECT_FALSE(queues()["2411"].contains("700201"));
}

// A failed refresh keeps the queues, and the next one looks back to the last that succeeded.
TEST_F(WaitingWorkTest, AFailedRefreshLeavesNothingOut) {
  sim().gradeSubmission("118", 700201);
  canvas_sim::Fault failing = canvas_sim::Fault::throttle(kSubmissions, 500);
  sim().addFault(failing);
  EXPECT_ANY_THROW(await(state().refreshUngraded("118")));
  EXPECT_TRUE(queues()["2411"].contains("700201")) << "kept as they were";
  sim().clearFaults();
  sim().clearRequests();
  await(state().refreshUngraded("118"));
  EXPECT_EQ(listings().size(), 2u);
  EXPECT_FALSE(queues()["2411"].contains("700201"));
}

// What each refresh asks for, by what came before it: it looks back from when the server
// answered the last listing that succeeded (by its "Date", else by our clock), less the
// overlap. A refresh that failed, or was throttled until it gave up, moves nothing on.
TEST_F(WaitingWorkTest, WhatEachRefreshAsksFor) {
  enum class Outcome { answered, failed, throttledThenAnswered, throttledUntilItGaveUp };
  struct Refresh {
    std::optional<long long> serverAhead;  // the server's clock against ours; nothing: no "Date"
    Outcome outcome;
  };
  struct Case {
    const char* name;
    std::optional<long long> wholeListedAhead;  // the server's clock at the whole listing
    std::vector<Refresh> before;
    // Where the refresh after those looks back from, against our clock now (less the overlap).
    long long asksFromAhead;
  };
  constexpr long long kHour = 3600;
  const std::vector<Case> cases = {
      {"after a whole listing", 0, {}, 0},
      {"the server's clock ahead of ours", kHour, {}, kHour},
      {"the server's clock behind ours", -kHour, {}, -kHour},
      {"a server that sends no Date: our clock", std::nullopt, {}, 0},
      {"after a refresh that was answered", 0, {{kHour, Outcome::answered}}, kHour},
      {"after a failed refresh", 0, {{kHour, Outcome::failed}}, 0},
      {"after a refresh throttled, then answered",
       0,
       {{kHour, Outcome::throttledThenAnswered}},
       kHour},
      {"after a refresh throttled until it gave up",
       0,
       {{kHour, Outcome::throttledUntilItGaveUp}},
       0},
      {"after an answered refresh, then a failed one",
       0,
       {{kHour, Outcome::answered}, {2 * kHour, Outcome::failed}},
       kHour},
  };
  const auto sinceOf = [](const canvas_sim::RecordedRequest& r, const std::string& filter) {
    const std::string key = filter + "=";
    const std::size_t at = r.query.find(key);
    if (at == std::string::npos) return std::optional<DateTime>();
    const std::size_t end = r.query.find('&', at);
    gchar* text = g_uri_unescape_string(
        r.query.substr(at + key.size(), end == std::string::npos ? end : end - at - key.size())
            .c_str(),
        nullptr);
    std::optional<DateTime> since = DateTime::parseIso8601(text);
    g_free(text);
    return since;
  };
  // Runs a refresh to its end, letting every wait for the server pass at once.
  const auto refresh = [this]() -> bool {
    const std::size_t timers = clock().pending();
    bool ended = false;
    std::exception_ptr error;
    spawn(noteEnd(state().refreshUngraded("118"), &ended, &error));
    while (!ended) {
      EXPECT_TRUE(runUntil([&] { return ended || clock().pending() > timers; }));
      if (!ended) clock().advance(120 * 1000);  // the longest wait without Retry-After
    }
    return !error;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim().setClockAheadSeconds(c.wholeListedAhead);
    await(state().getUngraded("118"));
    for (const Refresh& before : c.before) {
      sim().setClockAheadSeconds(before.serverAhead);
      canvas_sim::Fault fault =
          canvas_sim::Fault::throttle(kSubmissions, before.outcome == Outcome::failed ? 500 : 429);
      if (before.outcome == Outcome::throttledThenAnswered) fault.times = 1;
      if (before.outcome != Outcome::answered) sim().addFault(fault);
      const bool answered =
          before.outcome == Outcome::answered || before.outcome == Outcome::throttledThenAnswered;
      EXPECT_EQ(refresh(), answered);
      sim().clearFaults();
    }
    sim().setClockAheadSeconds(0);
    sim().clearRequests();
    const DateTime now = DateTime::now();
    ASSERT_TRUE(refresh());
    ASSERT_EQ(listings().size(), 2u);
    const long long expected = now.unixMicroseconds() / 1000000 + c.asksFromAhead -
                               ServerInfoNotifier::kRefreshOverlapUs / 1000000;
    for (const char* filter : {"submitted_since", "graded_since"}) {
      std::optional<DateTime> since;
      for (const auto& listing : listings())
        if (!since) since = sinceOf(listing, filter);
      ASSERT_TRUE(since) << filter;
      // The "Date" header tells whole seconds (the division drops the rest on purpose); the
      // steps before took a moment.
      // NOLINTNEXTLINE(bugprone-integer-division)
      EXPECT_NEAR(static_cast<double>(since->unixMicroseconds() / 1000000),
                  static_cast<double>(expected), 3.0)
          << filter;
    }
  }
  sim().setClockAheadSeconds(0);
}

// Throttled: the listing waits as long as the server says (Retry-After), then by the growing
// delay, and goes on where it stopped.
TEST_F(WaitingWorkTest, AThrottledListingWaitsAndGoesOn) {
  sim().gradeSubmission("118", 700201);
  canvas_sim::Fault saysHowLong = canvas_sim::Fault::throttle(kSubmissions, 429);
  saysHowLong.headers = {{"Retry-After", "5"}};
  saysHowLong.times = 1;
  sim().addFault(saysHowLong);
  sim().clearRequests();
  const std::size_t timers = clock().pending();
  bool ended = false;
  std::exception_ptr error;
  spawn(noteEnd(state().refreshUngraded("118"), &ended, &error));

  // Each wait is a timer of the state's clock; one that has not fired leaves it pending. The
  // refresh's two listings run side by side: the one throttled waits, the other is answered.
  ASSERT_TRUE(runUntil([&] { return listings().size() == 2 && clock().pending() == timers + 1; }));
  canvas_sim::Fault again = canvas_sim::Fault::throttle(kSubmissions, 403);
  again.times = 1;
  sim().addFault(again);
  clock().advance(4999);
  EXPECT_EQ(clock().pending(), timers + 1) << "not before the 5 s the server asked for";
  clock().advance(1);
  ASSERT_TRUE(runUntil([&] { return listings().size() == 3 && clock().pending() == timers + 1; }));
  clock().advance(59999);
  EXPECT_EQ(clock().pending(), timers + 1) << "the second throttled answer in a row: 60 s";
  clock().advance(1);
  ASSERT_TRUE(runUntil([&] { return ended; }));
  EXPECT_FALSE(error) << describeError(error);
  EXPECT_EQ(listings().size(), 4u) << "the throttled listing asked again twice";
  EXPECT_FALSE(queues()["2411"].contains("700201"));
}

// A refresh asked while another runs (coming back from grading while the periodic one is under
// way) runs after it, once for all asked then: what the first saw may predate the grade.
TEST_F(WaitingWorkTest, ARefreshAskedWhileOneRunsRunsAfterIt) {
  canvas_sim::Fault held = canvas_sim::Fault::throttle(kSubmissions, 429);
  held.headers = {{"Retry-After", "5"}};
  held.times = 1;
  sim().addFault(held);
  sim().clearRequests();
  const std::size_t timers = clock().pending();
  bool firstEnded = false, laterEnded = false;
  std::exception_ptr error;
  spawn(noteEnd(state().refreshUngraded("118"), &firstEnded, &error));
  ASSERT_TRUE(runUntil([&] { return listings().size() == 2 && clock().pending() == timers + 1; }));

  sim().gradeSubmission("118", 700201);
  spawn(noteEnd(state().refreshUngraded("118"), &laterEnded, &error));
  spawn(noteEnd(state().refreshUngraded("118"), &laterEnded, &error));
  ASSERT_TRUE(runUntil([&] { return laterEnded; }));
  EXPECT_EQ(listings().size(), 2u) << "nothing side by side with the running one";

  clock().advance(5000);
  ASSERT_TRUE(runUntil([&] { return firstEnded && !state().busy(); }));
  EXPECT_FALSE(error) << describeError(error);
  EXPECT_EQ(listings().size(), 5u) << "the held listing again, then one refresh for both asked";
  EXPECT_FALSE(queues()["2411"].contains("700201"));
}

// Any series of changes on the server: after a refresh the queues hold what Canvas has waiting,
// except after the changes the two filters cannot show, which the whole listing repairs.
TEST_F(WaitingWorkTest, RefreshesAgreeWithTheWholeListing) {
  enum Change {
    submitted,
    sentAgain,
    graded,
    gradeRemoved,
    deleted,
    studentLeft,
    excused,
    deactivated
  };
  const char* names[] = {"submitted", "sent again",   "graded",  "grade removed",
                         "deleted",   "student left", "excused", "deactivated"};
  canvas_sim::Json& table = sim().data()["submissions"]["118"];
  // What Canvas counts: its rule, for students whose enrollment is active.
  auto waitingOnServer = [&] {
    std::set<long long> active;
    for (const canvas_sim::Json& e : sim().data()["enrollments"]["118"])
      if (e.value("enrollment_state", "") == "active") active.insert(e["user_id"].get<long long>());
    std::set<std::string> ids;
    for (const canvas_sim::Json& s : table)
      if (canvas_sim::needsGrading(s) && active.contains(s["user_id"].get<long long>()))
        ids.insert(std::to_string(s["id"].get<long long>()));
    return ids;
  };
  auto inQueues = [&] {
    std::set<std::string> ids;
    for (const auto& [grader, list] : queues()) ids.insert(list.begin(), list.end());
    return ids;
  };
  std::set<std::string> neededTheWholeListing;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    long long nextId = 701000 + seed * 100;
    std::set<Change> since;
    for (int step = 1; step <= 24; ++step) {
      for (int n = 0; n < 2; ++n) {
        const auto change = static_cast<Change>(random() % 8);
        std::vector<std::size_t> waiting, done;
        for (std::size_t i = 0; i < table.size(); ++i)
          (canvas_sim::needsGrading(table[i]) ? waiting : done).push_back(i);
        auto pick = [&](const std::vector<std::size_t>& from) {
          return from[random() % from.size()];
        };
        switch (change) {
          case submitted:
            sim().submit("118", canvas_sim::records::submission(
                                    nextId++, 9002, 3101 + static_cast<long long>(random() % 8), "",
                                    nullptr));
            break;
          case sentAgain:
            if (done.empty()) continue;
            sim().submit("118", canvas_sim::Json(table[pick(done)]));
            break;
          case graded:
            if (waiting.empty()) continue;
            sim().gradeSubmission("118", table[pick(waiting)]["id"].get<long long>());
            break;
          case gradeRemoved:
            if (done.empty()) continue;
            sim().removeGrade("118", table[pick(done)]["id"].get<long long>());
            break;
          case excused:
            if (waiting.empty()) continue;
            sim().excuse("118", table[pick(waiting)]["id"].get<long long>());
            break;
          case deactivated:
            sim().setEnrollmentState("118", 3101 + static_cast<long long>(random() % 8),
                                     random() % 2 ? "inactive" : "completed");
            break;
          case deleted:
            if (table.empty()) continue;
            table.erase(table.begin() + static_cast<long>(random() % table.size()));
            break;
          case studentLeft: {
            const long long student = 3101 + static_cast<long long>(random() % 8);
            table.erase(std::remove_if(table.begin(), table.end(),
                                       [&](const canvas_sim::Json& s) {
                                         return s["user_id"].get<long long>() == student;
                                       }),
                        table.end());
            break;
          }
        }
        since.insert(change);
      }
      const bool whole = step % 8 == 0;
      await(whole ? state().getUngraded("118") : state().refreshUngraded("118"));
      if (inQueues() == waitingOnServer()) {
        since.clear();
        continue;
      }
      ASSERT_FALSE(whole) << "seed " << seed << ", step " << step << ": the whole listing";
      for (Change change : since) neededTheWholeListing.insert(names[change]);
      const bool unseenByFilters = since.contains(gradeRemoved) || since.contains(deleted) ||
                                   since.contains(studentLeft) || since.contains(deactivated);
      EXPECT_TRUE(unseenByFilters)
          << "seed " << seed << ", step " << step << ": only changes the refresh asks for";
    }
  }
  // What the filters cannot show; those that only came with them are named too.
  std::string named;
  for (const std::string& name : neededTheWholeListing) named += name + "; ";
  RecordProperty("needed_the_whole_listing", named);
  std::printf("changes that needed the whole listing (with what came with them): %s\n",
              named.c_str());
}

// A bigger course, its whole listing cut into parts by assignment.
class WaitingPartsTest : public ConnectedFixture {
 protected:
  void SetUp() override {
    ConnectedFixture::SetUp();
    sim().data() = canvas_sim::generatedDataSet(7, canvas_sim::Sizes{300, 4, 4, 12, 3000});
    state().courseInfos.set("118", CourseInfo("DS"));
    await(state().populateCourse("118"));
    // Half the assignments are the signed-in TA's; the rest wait for no one.
    for (int a = 0; a < 12; a += 2) {
      const std::string id = std::to_string(20000 + a);
      course().configFile.assignments.set(
          AssignmentId(id), AssignmentGrading(AssignmentId(id), Grading::single, "2411"));
    }
  }
  CourseInfo& course() { return *state().courseInfo("118"); }
  // Each queue's submission ids in the queue's order.
  std::map<std::string, std::vector<std::string>> queues() {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [grader, list] : course().ungradedByGrader)
      for (const Submission& s : list) out[grader.text()].push_back(s.id);
    for (const Submission& s : course().ungradedWithoutGrader) out[""].push_back(s.id);
    return out;
  }
  // The assignment ids each request of the listing asked for, by its first page.
  std::vector<std::set<std::string>> partsAsked() {
    std::vector<std::set<std::string>> parts;
    for (const auto& request : sim().requestsTo(kSubmissions)) {
      if (request.query.find("page=bookmark") != std::string::npos) continue;
      std::set<std::string> ids;
      for (std::size_t at = request.query.find("assignment_ids%5B%5D="); at != std::string::npos;
           at = request.query.find("assignment_ids%5B%5D=", at + 1)) {
        const std::size_t from = at + std::string("assignment_ids%5B%5D=").size();
        ids.insert(request.query.substr(from, request.query.find('&', from) - from));
      }
      parts.push_back(ids);
    }
    return parts;
  }
};

// The parts together bring what one listing page after page brings, in the same order.
TEST_F(WaitingPartsTest, TheListingByPartsEqualsTheListingAsOne) {
  // A course whose assignments are not known yet is listed as one.
  const OrderedMap<AssignmentId, Assignment> assignments = course().assignmentsById;
  course().assignmentsById = {};
  await(state().getUngraded("118"));
  EXPECT_EQ(partsAsked(), std::vector<std::set<std::string>>{{}}) << "one listing of all";
  const auto asOne = queues();
  ASSERT_EQ(asOne.at("2411").size() + asOne.at("").size(), 3000u);

  course().assignmentsById = assignments;
  sim().clearRequests();
  await(state().getUngraded("118"));
  const auto parts = partsAsked();
  ASSERT_EQ(parts.size(), ServerInfoNotifier::kWaitingPartsInFlight);
  std::set<std::string> asked;
  std::size_t count = 0;
  for (const auto& part : parts) {
    asked.insert(part.begin(), part.end());
    count += part.size();
  }
  EXPECT_EQ(asked.size(), 12u) << "every assignment";
  EXPECT_EQ(count, 12u) << "each once";
  EXPECT_EQ(queues(), asOne) << "the same submissions in the same order in every queue";
}

// A generated course whose records take every state Canvas knows, some students inactive: after
// the whole listing each assignment's count is Canvas's own.
TEST_F(WaitingPartsTest, EveryAssignmentsCountIsCanvasOwnInARandomCourse) {
  std::mt19937 random(41);
  canvas_sim::Json& table = sim().data()["submissions"]["118"];
  for (canvas_sim::Json& s : table) {
    switch (random() % 8) {
      case 0:
        sim().gradeSubmission("118", s["id"].get<long long>());
        break;
      case 1:
        sim().gradeSubmission("118", s["id"].get<long long>());
        sim().removeGrade("118", s["id"].get<long long>());
        break;
      case 2:
        sim().excuse("118", s["id"].get<long long>());
        break;
      case 3:
        s["workflow_state"] = "pending_review";
        break;
      default:
        break;
    }
  }
  for (const canvas_sim::Json& e : canvas_sim::Json(sim().data()["enrollments"]["118"]))
    if (e.value("type", "") == "StudentEnrollment" && random() % 10 == 0)
      sim().setEnrollmentState("118", e["user_id"].get<long long>(), "inactive");
  clock().advance(static_cast<unsigned>(ServerInfoNotifier::kAssignmentsFreshForUs / 1000));
  await(state().getUngraded("118"));
  const auto counts = testing::waitingCountsBesideCanvas(course(), sim(), "118");
  ASSERT_EQ(counts.size(), 12u);
  for (const auto& [id, count] : counts) EXPECT_EQ(count.first, count.second) << id;
}

// While Canvas says little of the rate limit is left, requests go one at a time; the bucket
// never overflows.
TEST_F(WaitingPartsTest, LowOnTheRateLimitRequestsGoOneAtATime) {
  sim().setLatency(20);
  await(state().getUngraded("118"));
  int most = 0;
  for (const auto& request : sim().requestsTo(kSubmissions))
    most = std::max(most, request.inFlight);
  EXPECT_EQ(most, static_cast<int>(ServerInfoNotifier::kWaitingPartsInFlight))
      << "plenty left: the parts side by side";

  canvas_sim::RateLimit low;
  low.level = 700 - RequestPace::kLowWater + 100;  // 200 left
  low.leakPerSecond = 0;
  sim().setRateLimit(low);
  sim().clearRequests();
  await(state().getUngraded("118"));
  const auto requests = sim().requestsTo(kSubmissions);
  ASSERT_GT(requests.size(), 8u);
  // The first request of each part went before any answer told how little was left.
  for (std::size_t i = ServerInfoNotifier::kWaitingPartsInFlight; i < requests.size(); ++i)
    EXPECT_EQ(requests[i].inFlight, 1) << "request " << i << " went alone";
  EXPECT_EQ(sim().throttledCount(), 0u);
}

// An assignment that the course did not know at the whole listing (it was read from the copy
// kept on disk, then again from Canvas, while the whole listing could not read the assignments
// itself) is listed whole by the next refresh.
TEST_F(WaitingPartsTest, ARefreshListsWholeAnAssignmentTheLastListingDidNotKnow) {
  canvas_sim::Fault refused;
  refused.pathPrefix = "/api/v1/courses/118/assignment_groups";
  refused.status = 403;
  refused.body = R"({"errors":[{"message":"user not authorized to perform that action"}]})";
  sim().addFault(refused);
  const OrderedMap<AssignmentId, Assignment> assignments = course().assignmentsById;
  OrderedMap<AssignmentId, Assignment> known;
  for (const auto& [id, assignment] : assignments)
    if (id != "20000") known.set(id, assignment);
  course().assignmentsById = known;
  await(state().getUngraded("118"));
  const std::size_t seen = queues()["2411"].size();
  course().assignmentsById = assignments;
  sim().clearRequests();
  await(state().refreshUngraded("118"));
  std::vector<std::set<std::string>> parts = partsAsked();
  ASSERT_EQ(parts.size(), 3u) << "since the last listing, the new assignment whole, graded since";
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<std::set<std::string>>{{}, {}, {"20000"}}));
  EXPECT_GT(queues()["2411"].size(), seen);
  const auto refreshed = queues()["2411"];

  sim().clearRequests();
  await(state().refreshUngraded("118"));
  EXPECT_EQ(partsAsked().size(), 2u) << "once only";
  await(state().getUngraded("118"));
  std::vector<std::string> whole = queues()["2411"];
  std::vector<std::string> sorted = refreshed;
  std::sort(whole.begin(), whole.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, whole) << "what a whole listing finds";
}

}  // namespace
}  // namespace gradeloom
