/*
 * Checks how claims made here are merged with the copy of the configuration read from the server.
 * A change is recorded against the configuration on show, marked as sent by its serial, and judged
 * anew at each read, where fateOf compares it with the server's entry, what it replaced, the
 * stamps and a guard time. PendingChanges holds this state between reads: reconcile returns the
 * configuration to show and queues what the user should hear until takeYielded empties the queue.
 * The remaining tests cover the sentences made from yielded changes, failures and sync states, and
 * the delays between retries.
 */
#include "app/state/sync/config_merge.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/platform/errors.h"
#include "app/state/canvas_api/canvas_errors.h"
#include "app/state/sync/config_sync.h"
#include "tests/support/id_texts.h"

namespace gradeloom {
namespace {

// A fixed time in microseconds, passed in by the tests so that no verdict depends on the real
// clock.
constexpr std::int64_t kNow = 1'000'000'000;
const std::optional<UserId> kMe = "2411";
const std::optional<UserId> kColleague = "2412";
const std::optional<UserId> kThird = "2413";
// Means an entry that exists but has no grader, which the merge rules keep apart from having no
// entry at all.
const std::optional<UserId> kNobody;

StudentGrading stamped(StudentGrading entry, const std::string& stamp) {
  // Replaces the entry's other members altogether, so a stamped entry carries nothing but its
  // stamp beside the known members.
  if (!stamp.empty()) entry.otherMembers = Json{{"stamp", stamp}};
  return entry;
}

// The server's copy with student 7 held by `grader` (absent: no entry at all).
// `stamp`: the change that set it, as copies that merge write it (empty: none).
ConfigFile serverWith(std::optional<std::optional<UserId>> grader, const std::string& stamp = "") {
  ConfigFile config;
  // The outer optional decides whether student 7 has an entry, the inner one who holds it. So
  // serverWith({}) has no entry, while serverWith(kNobody) has one without a grader.
  if (grader) config.students.set("7", stamped(StudentGrading("7", *grader), stamp));
  return config;
}

ConfigChange claim(std::optional<UserId> before, bool sent, std::optional<std::int64_t> guard,
                   const std::string& stampBefore = "") {
  ConfigChange change;
  change.key = "7";
  change.entry = StudentGrading("7", kMe);
  change.stamp = "ours";
  // Lists the values this key held before our change. A server entry found among them suggests
  // that ours is missing, not that a colleague made a new decision.
  change.earlier = {ConfigEntry(stamped(StudentGrading("7", std::move(before)), stampBefore))};
  change.sent = sent;
  change.guardedUntilUs = guard;
  return change;
}

struct FateCase {
  const char* what;
  ConfigChange change;
  ConfigFile server;
  ChangeFate expected;
};

class FateTest : public ::testing::TestWithParam<FateCase> {};

TEST_P(FateTest, FollowsTheMergeRules) {
  EXPECT_EQ(fateOf(GetParam().change, GetParam().server, kNow), GetParam().expected);
}

// One microsecond on either side of kNow, so these cases show whether the guard is still running
// without depending on its length.
const std::int64_t kGuarded = kNow + 1;
const std::int64_t kGuardOver = kNow - 1;

// An entry set as ours is confirmed, even before any upload, and settled once the guard is over.
// An earlier value means unsent or, after an upload, overwritten; once the guard is over it
// supersedes ours. A colleague's new claim supersedes ours. Stamps refine this after an upload: no
// grader with the stamp "theirs", where we had seen "old", is a colleague's own release and
// stands, but without a stamp ours is sent again. While ours is unsent, a key without a grader
// remains free to claim, whatever its stamp.
INSTANTIATE_TEST_SUITE_P(
    Rules, FateTest,
    ::testing::Values(
        FateCase{"our entry is there", claim(kNobody, true, {}), serverWith(kMe),
                 ChangeFate::confirmed},
        FateCase{"our entry before any upload", claim(kNobody, false, {}), serverWith(kMe),
                 ChangeFate::confirmed},
        FateCase{"not uploaded yet", claim(kNobody, false, {}), serverWith(kNobody),
                 ChangeFate::unsent},
        FateCase{"uploaded, then overwritten", claim(kNobody, true, {}), serverWith(kNobody),
                 ChangeFate::overwritten},
        FateCase{"key absent as before",
                 [] {
                   ConfigChange c = claim(kNobody, true, {});
                   // An empty optional records that the key had no entry. The server has none
                   // either, so after our upload this reads as a lost write.
                   c.earlier = {std::nullopt};
                   return c;
                 }(),
                 serverWith({}), ChangeFate::overwritten},
        FateCase{"a colleague's third value", claim(kNobody, true, {}), serverWith(kColleague),
                 ChangeFate::superseded},
        FateCase{"a colleague claimed first", claim(kNobody, false, {}), serverWith(kColleague),
                 ChangeFate::superseded},
        FateCase{"confirmed, undone by a whole-file writer", claim(kNobody, true, kGuarded),
                 serverWith(kNobody), ChangeFate::overwritten},
        FateCase{"confirmed, released by a merging colleague",
                 claim(kNobody, true, kGuarded, "old"), serverWith(kNobody, "theirs"),
                 ChangeFate::superseded},
        FateCase{"confirmed, the old entry passed back by a merging copy",
                 claim(kNobody, true, kGuarded, "old"), serverWith(kNobody, "old"),
                 ChangeFate::overwritten},
        FateCase{"uploaded, the old entry passed back", claim(kNobody, true, {}, "old"),
                 serverWith(kNobody, "old"), ChangeFate::overwritten},
        FateCase{"uploaded, then a colleague's own release: theirs stands",
                 claim(kNobody, true, {}, "old"), serverWith(kNobody, "theirs"),
                 ChangeFate::superseded},
        FateCase{"uploaded, then released by a copy that drops stamps: sent again",
                 claim(kColleague, true, {}, "old"), serverWith(kNobody),
                 ChangeFate::overwritten},
        FateCase{"a colleague released before our claim was sent", claim(kColleague, false, {}),
                 serverWith(kNobody, "theirs"), ChangeFate::unsent},
        FateCase{"our first read failed: the key had an entry without a grader",
                 [] {
                   ConfigChange c = claim(kNobody, false, {});
                   // We remember no entry, yet the server has one. As it names no grader, it does
                   // not block a claim that is still waiting to be sent.
                   c.earlier = {std::nullopt};
                   return c;
                 }(),
                 serverWith(kNobody, "theirs"), ChangeFate::unsent},
        FateCase{"our first read failed: a colleague holds the key",
                 [] {
                   ConfigChange c = claim(kNobody, false, {});
                   // The same memory as in the case above, but now a colleague holds the student,
                   // and that does stop the claim.
                   c.earlier = {std::nullopt};
                   return c;
                 }(),
                 serverWith(kColleague, "theirs"), ChangeFate::superseded},
        FateCase{"a takeover of the claim we saw", claim(kColleague, false, {}, "theirs"),
                 serverWith(kColleague, "theirs"), ChangeFate::unsent},
        FateCase{"the claim we saw, written back without its stamp, unsent",
                 claim(kColleague, false, {}, "theirs"), serverWith(kColleague),
                 ChangeFate::unsent},
        FateCase{"the claim we saw, written back without its stamp, after our upload",
                 claim(kColleague, true, {}, "theirs"), serverWith(kColleague),
                 ChangeFate::overwritten},
        FateCase{"a release meets a colleague's new claim",
                 [] {
                   ConfigChange c = claim(kMe, true, {}, "ours-before");
                   // Turns the claim into a release of our own earlier claim. The colleague's
                   // entry is neither of these values, so it stands.
                   c.entry = StudentGrading("7");
                   return c;
                 }(),
                 serverWith(kColleague, "theirs"), ChangeFate::superseded},
        FateCase{"confirmed, undone after the guard", claim(kNobody, true, kGuardOver),
                 serverWith(kNobody), ChangeFate::superseded},
        FateCase{"confirmed and still there", claim(kNobody, true, kGuarded), serverWith(kMe),
                 ChangeFate::confirmed},
        FateCase{"still there after the guard", claim(kNobody, true, kGuardOver), serverWith(kMe),
                 ChangeFate::settled},
        FateCase{"one of our own earlier entries",
                 [] {
                   ConfigChange c = claim(kNobody, true, {});
                   // A second earlier value, as left by changing one key twice. The server's entry
                   // matches this one and not the first, so the whole list has to be searched.
                   c.earlier.push_back(StudentGrading("7", kThird));
                   return c;
                 }(),
                 serverWith(kThird), ChangeFate::overwritten},
        FateCase{"other members do not matter", claim(kNobody, true, {}),
                 [] {
                   ConfigFile c = serverWith(kMe);
                   // Replaces the entry's extra members after the copy is built; the grader still
                   // matches, and that decides.
                   c.students.find("7")->otherMembers = parseJson(R"({"note":1})");
                   return c;
                 }(),
                 ChangeFate::confirmed}),
    [](const auto& info) {
      std::string name = info.param.what;
      // Spaces, commas and apostrophes all become underscores, so the case texts must stay
      // distinct after that.
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(PendingChanges, RecordsOneChangePerKeyRememberingWhatItReplaced) {
  ConfigFile shown = serverWith(kColleague);
  PendingChanges pending;
  // record must run before applyChange, because it takes the replaced entry from the configuration
  // on show. Applying the result lets the next record see this change, stamp included.
  applyChange(shown, pending.record(shown, "7", StudentGrading("7")));
  // Copied as a string because the next record for this key replaces the stamp inside the same
  // pending change.
  std::string firstStamp = pending.changes()[0].stamp;
  applyChange(shown, pending.record(shown, "7", StudentGrading("7", kMe)));
  EXPECT_NE(pending.changes()[0].stamp, firstStamp) << "each change has its own stamp";
  // The key is the same but the entry is of another type, so this becomes a second change instead
  // of replacing the student's.
  applyChange(shown, pending.record(shown, "7", AssignmentGrading("7", Grading::single, kMe)));
  ASSERT_EQ(pending.size(), 2u) << "a student and an assignment may share an id";
  const ConfigChange& student = pending.changes()[0];
  EXPECT_EQ(std::get<StudentGrading>(student.entry), StudentGrading("7", kMe));
  ASSERT_EQ(student.earlier.size(), 2u);
  EXPECT_EQ(std::get<StudentGrading>(*student.earlier[0]), StudentGrading("7", kColleague));
  // Our replaced entry as it was shown, and as the server holds it once it has landed.
  EXPECT_EQ(std::get<StudentGrading>(*student.earlier[1]),
            stamped(StudentGrading("7"), firstStamp));
  EXPECT_FALSE(pending.changes()[1].earlier[0].has_value()) << "the assignment had no entry";
  EXPECT_EQ(shown.students.find("7")->graderId, kMe);
  EXPECT_EQ(shown.assignments.find("7")->grading, Grading::single);
}

// The configuration shown after a read is the read copy with what is still pending applied,
// in the order of the changes; what was confirmed or superseded is no longer pending.
TEST(PendingChanges, ReconcileKeepsWhatHasNotLandedAndDropsWhatStands) {
  ConfigFile base;
  base.students.set("1", StudentGrading("1"));
  base.students.set("2", StudentGrading("2"));
  base.students.set("3", StudentGrading("3"));
  PendingChanges pending;
  // The base is left as it was, so what is remembered for these keys is their entry without a
  // grader; for group 9 it is no entry.
  for (const char* id : {"1", "2", "3"}) pending.record(base, id, StudentGrading(id, kMe));
  pending.record(base, "9", GroupGrading("9", kMe));
  // Marks all four as uploaded. Without this, finding an old value on the server would mean "not
  // sent yet" rather than "overwritten".
  pending.markSent(pending.unsentSerials());

  ConfigFile server;
  server.students.set("3", StudentGrading("3", kColleague));  // a colleague's third value
  server.students.set("1", StudentGrading("1", kMe));         // ours landed
  server.students.set("2", StudentGrading("2"));              // ours overwritten
  // Four fates in one read: 1 is confirmed and starts being watched, 2 holds its old value and
  // goes back to unsent, 3 has a third value and is dropped, and 9 is absent as before and is sent
  // again.
  ConfigFile shown = pending.reconcile(server, kNow);

  // The server's order is kept, not the order in which the changes were recorded.
  EXPECT_EQ(shown.students.keys(), (std::vector<std::string>{"3", "1", "2"}));
  EXPECT_EQ(shown.students.find("1")->graderId, kMe);
  EXPECT_EQ(shown.students.find("2")->graderId, kMe);
  EXPECT_EQ(shown.students.find("3")->graderId, kColleague);
  EXPECT_EQ(shown.groups.find("9")->graderId, kMe) << "a group that was absent is sent again";
  EXPECT_EQ(pending.size(), 3u) << "1 stays guarded, 2 and 9 are to be sent again";
  EXPECT_EQ(pending.unsentCount(), 2u);
  std::vector<YieldedChange> yielded = pending.takeYielded();
  ASSERT_EQ(yielded.size(), 1u) << "3 was never saved: the user is told";
  EXPECT_EQ(yielded[0].key, "3");
  EXPECT_EQ(yielded[0].theirs, ConfigEntry(StudentGrading("3", kColleague)));
  EXPECT_TRUE(pending.takeYielded().empty()) << "told once";

  // Claimed by a colleague after it was confirmed: it was saved, and the user hears that it
  // was replaced.
  server.students.set("1", stamped(StudentGrading("1", kThird), "theirs"));
  pending.reconcile(server, kNow + 1);
  yielded = pending.takeYielded();
  ASSERT_EQ(yielded.size(), 1u);
  EXPECT_EQ(yielded[0].key, "1");
  // "Replaced" and not "came first", because the earlier read had already seen this claim on the
  // server.
  EXPECT_EQ(yielded[0].how, YieldedChange::How::replaced);

  // A stale copy puts back what the group held before ours while it is watched: mended, and
  // told.
  ConfigFile confirmed = server;
  confirmed.groups.set("9", GroupGrading("9", kMe));
  // This read finds our claim of group 9 and confirms it, which the next step needs: a lost entry
  // is reported as repaired after it had been seen to land. Emptying the queue here keeps the
  // later count to that one report.
  pending.reconcile(confirmed, kNow + 2);
  pending.takeYielded();
  confirmed.groups.clear();
  pending.reconcile(confirmed, kNow + 3);
  yielded = pending.takeYielded();
  ASSERT_EQ(yielded.size(), 1u);
  EXPECT_EQ(yielded[0].key, "9");
  EXPECT_EQ(yielded[0].how, YieldedChange::How::repaired);
  EXPECT_EQ(pending.unsentCount(), 2u) << "the group goes again, beside 2";
}

// A read that ends while an upload sends a change cannot tell whether it lands: the change
// stays shown, pending and untold; the read after the upload decides.
TEST(PendingChanges, AChangeBeingSentIsLeftToTheReadAfterItsUpload) {
  PendingChanges pending;
  pending.record(ConfigFile{}, "1", StudentGrading("1", kMe));
  // The serials of the changes under way. Handing them to reconcile exempts these changes from
  // judgement; the same list later tells markSent what the upload carried.
  const std::vector<std::uint64_t> carried = pending.unsentSerials();
  ConfigFile server;
  server.students.set("1", stamped(StudentGrading("1", kColleague), "theirs"));
  const ConfigFile shown = pending.reconcile(server, kNow, carried);
  EXPECT_EQ(shown.students.find("1")->graderId, kMe);
  EXPECT_TRUE(pending.takeYielded().empty()) << "nothing said before the upload ends";
  // Still counted as unsent, since markSent has not been called yet.
  EXPECT_EQ(pending.unsentCount(), 1u);
  // The upload landed over the colleague's claim: saved, and nothing to tell.
  pending.markSent(carried);
  server.students.set("1", StudentGrading("1", kMe));
  pending.reconcile(server, kNow + 1);
  EXPECT_TRUE(pending.takeYielded().empty());
  EXPECT_EQ(pending.unsentCount(), 0u);
  // Without an upload under way the same read rules as before: theirs came first.
  PendingChanges unsent;
  unsent.record(ConfigFile{}, "1", StudentGrading("1", kMe));
  server.students.set("1", stamped(StudentGrading("1", kColleague), "theirs"));
  // With no serials given, the colleague's entry is judged at once and the waiting claim yields.
  unsent.reconcile(server, kNow);
  EXPECT_EQ(unsent.takeYielded().size(), 1u);
}

TEST(YieldedMessage, NamesTheColleagueAndTheItem) {
  CourseInfo course("DS");
  Json enrollments = parseJson(R"([
    {"user_id": 20, "type": "TaEnrollment", "user": {"id": 20, "name": "Bea Grader"}},
    {"user_id": 7, "type": "StudentEnrollment", "user": {"id": 7, "name": "Ivy Invited"}}])");
  course.setEnrollments(enrollments);
  // Group 9 and user 99 are not in this course, so the messages that mention them fall back to the
  // bare ids.
  course.assignmentsById.set("5", Assignment{"5", "Essay 1", 10.0});
  struct Case {
    // Cases that give just a key, our entry and theirs are worded as "came first"; the kind and
    // the Undo flag follow where a case needs them.
    YieldedChange change;
    const char* said;
  };
  const std::optional<UserId> bea = "20";
  // Our entry picks the noun: with a grader it was "your claim", without one "your change". Theirs
  // picks the subject: a grader is named, but an entry without one, or no entry, speaks of "a
  // colleague". Assignments speak of how they are graded.
  for (const Case& c : std::vector<Case>{
           {{"7", StudentGrading("7", kMe), StudentGrading("7", bea)},
            "Bea Grader claimed Ivy Invited first; your claim was not saved."},
           {{"7", StudentGrading("7"), StudentGrading("7", bea)},
            "Bea Grader claimed Ivy Invited first; your change was not saved."},
           {{"9", GroupGrading("9", kMe), GroupGrading("9", "99")},
            "99 claimed 9 first; your claim was not saved."},
           {{"5", AssignmentGrading("5", Grading::single, kMe),
             AssignmentGrading("5", Grading::byGroup)},
            "A colleague changed how Essay 1 is graded first; your change was not saved."},
           {{"7", StudentGrading("7", kMe), StudentGrading("7", bea), YieldedChange::How::replaced},
            "Bea Grader claimed Ivy Invited after you; your claim was replaced."},
           {{"7", StudentGrading("7", kMe), StudentGrading("7"), YieldedChange::How::replaced},
            "A colleague changed Ivy Invited after you; your claim was replaced."},
           {{"7", StudentGrading("7", kMe), StudentGrading("7"), YieldedChange::How::repaired},
            "A colleague's copy replaced your claim of Ivy Invited; it was sent again."},
           {{"5", AssignmentGrading("5", Grading::single, kMe), std::nullopt,
             YieldedChange::How::repaired},
            "A colleague's copy replaced your change of how Essay 1 is graded; it was sent "
            "again."},
           // An Undo put back a hand-over: what it left is said as such, not as a claim.
           {{"7", StudentGrading("7", "30"), StudentGrading("7", bea),
             YieldedChange::How::cameFirst, true},
            "Undo did not put back Ivy Invited: it was given to Bea Grader since."},
           {{"7", StudentGrading("7"), StudentGrading("7"), YieldedChange::How::cameFirst, true},
            "Undo did not put back Ivy Invited: a colleague changed it since."},
           {{"7", StudentGrading("7", "30"), StudentGrading("7", bea), YieldedChange::How::replaced,
             true},
            "Bea Grader claimed Ivy Invited after you; what Undo put back was replaced."},
       })
    EXPECT_EQ(yieldedMessage(&course, c.change), c.said);
}

TEST(PendingChanges, NewerMembersOfTheReplacedEntrySurviveOurChange) {
  ConfigFile server = ConfigFile::fromText(
      R"({"assignments":{},"students":{"7":{"studentId":"7","graderId":null,"note":"late"}},"groups":{}})");
  PendingChanges pending;
  pending.record(server, "7", StudentGrading("7", kMe));
  // The claim was never sent, so it is applied again on top of the server's copy, which is where
  // "note" has to survive.
  ConfigFile shown = pending.reconcile(server, kNow);
  Json written = shown.students.find("7")->toJson();
  std::vector<std::string> members;
  for (const auto& [name, value] : written.items()) members.push_back(name);
  // Known members come first, then our stamp, then whatever the replaced entry carried.
  EXPECT_EQ(members, (std::vector<std::string>{"studentId", "graderId", "stamp", "note"}));
  EXPECT_EQ(written["note"], "late");
  EXPECT_EQ(written["stamp"], pending.changes()[0].stamp);
}

TEST(SyncRetry, DelaysGrowAndStopAtTheirCap) {
  std::vector<unsigned> plain, throttled;
  // Failures count from 1 and the delay doubles: 2000, 4000, 8000, 16000, and then 32000 is cut to
  // 30000. When throttled it starts at 30000 and reaches its cap of 120000 at the third failure.
  for (unsigned failures = 1; failures <= 7; ++failures) {
    plain.push_back(retryDelayMs(failures, false));
    throttled.push_back(retryDelayMs(failures, true));
  }
  EXPECT_EQ(plain, (std::vector<unsigned>{2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  EXPECT_EQ(throttled,
            (std::vector<unsigned>{30000, 60000, 120000, 120000, 120000, 120000, 120000}));
}

struct FailureCase {
  // Holding the exception as a pointer lets unrelated exception types share one table.
  std::exception_ptr error;
  const char* reason;
  bool throttled;
};

TEST(SyncStatusText, SaysWhatHappenedInPlainWords) {
  // The flag decides, not the status alone: 403 with it is a rate limit, 403 without it is a
  // refusal. The throttled result is also what selects the longer retry delays.
  std::vector<FailureCase> cases{
      {std::make_exception_ptr(NoCredentials()), "no Canvas host name or access token is set",
       false},
      {std::make_exception_ptr(RequestRefused("u", 429, true)),
       "Canvas is limiting requests for now (rate limit)", true},
      {std::make_exception_ptr(ListingRefused("/p", 403, true)),
       "Canvas is limiting requests for now (rate limit)", true},
      {std::make_exception_ptr(ListingRefused("/p", 403, false)),
       "Canvas refused access to the course's files (status 403)", false},
      {std::make_exception_ptr(RequestRefused("u", 500, false)),
       "Canvas had a server error (status 500)", false},
      {std::make_exception_ptr(RequestRefused("u", 401, false)),
       "Canvas did not accept the access token (status 401)", false},
      {std::make_exception_ptr(HttpError("u", "Connection terminated")),
       "Canvas could not be reached", false},
  };
  for (const FailureCase& c : cases) {
    SyncFailure failure = describeSyncFailure(c.error);
    EXPECT_EQ(failure.reason, c.reason);
    EXPECT_EQ(failure.throttled, c.throttled) << c.reason;
  }
  SyncStatus status;
  // A status as constructed is already "saved" with nothing yielded, which is the one combination
  // here that claims everything is saved.
  EXPECT_EQ(status.text(), "All changes saved");
  status.state = SyncStatus::State::saving;
  EXPECT_EQ(status.text(), "Saving…");
  status.state = SyncStatus::State::notSaved;
  status.reason = "Canvas could not be reached";
  EXPECT_EQ(status.text(), "Not saved: Canvas could not be reached; trying again");
  status.yielded = 2;
  EXPECT_EQ(status.text(),
            "Not saved: Canvas could not be reached; trying again · 2 changes not saved: a "
            "colleague's came first");
  // The reason set above is still there, but it is shown just for the state notSaved. In the saved
  // state the counts replace "All changes saved" instead of following it.
  status.state = SyncStatus::State::saved;
  status.yielded = 1;
  EXPECT_EQ(status.text(), "1 change not saved: a colleague's came first")
      << "a change that yielded is never reported as saved";
  status.replaced = 2;
  EXPECT_EQ(status.text(),
            "1 change not saved: a colleague's came first · 2 changes replaced by a colleague's "
            "later one");
  status.yielded = 0;
  // Unlike the saved state, "Saving…" stays in front of the counts. With yielded back at 0 its
  // part disappears, separator included.
  status.state = SyncStatus::State::saving;
  EXPECT_EQ(status.text(), "Saving… · 2 changes replaced by a colleague's later one");
}

}  // namespace
}  // namespace gradeloom
