// The kept copy of a course: what it holds comes back whole, and anything but a copy of this
// format for this course is refused without touching the course.
#include "app/state/course/course_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/platform/errors.h"
#include "app/views/rows/course_freshness.h"
#include "tests/support/course_records.h"
#include "tests/support/id_texts.h"

namespace gradeloom {
namespace {

using testing::person;

// Leaves userName and assignmentName unset, so a sample can hold submissions both with and without
// those names. The last argument is in microseconds since the Unix epoch.
Submission waiting(std::string id, AssignmentId assignment, UserId user,
                   std::optional<GroupId> group, std::int64_t submittedUs) {
  Submission s;
  s.id = std::move(id);
  s.assignmentId = std::move(assignment);
  s.userId = std::move(user);
  s.groupId = std::move(group);
  s.submittedAt = DateTime::fromUnixMicroseconds(submittedUs);
  return s;
}

// Every kind of record, with the fields a load leaves empty or absent among them.
CourseInfo sampleCourse() {
  CourseInfo course("Data Structures");
  // The quotes and the non-ASCII letter make the name's byte count differ from its character count
  // and put a delimiter inside the text, so a copy that mishandles either does not come back
  // equal.
  Enrollment amara = person("3101", "Amara Økafor \"A\"", "StudentEnrollment");
  // The user record can be dereferenced here because person got a name; with an empty name, as for
  // 3102 below, there is no user record to write to.
  amara.user->groupIds = {"g1"};
  amara.user->email = "amara@example.edu";
  amara.courseSectionId = "12";
  amara.enrollmentState = "active";
  course.fileEnrollment(amara);
  course.fileEnrollment(person("3102", "", "StudentEnrollment"));  // no user record
  course.fileEnrollment(person("2411", "Dana Whitfield", "TaEnrollment"));
  course.fileEnrollment(person("1001", "Ada Teacher", "TeacherEnrollment"));
  Group lab{"Lab 1", "g1", 2, {"3101", "3102"}};
  course.groupsById.set("g1", lab);
  course.groupsById.set("g2", Group{"Empty lab", "g2", 0, {}});
  AssignmentGroup homework{"Homework", {{"a1", "HW 1", 10.5}, {"a2", "Project", 0.0}}};
  // The due date has to be set before the loop below copies the assignments into assignmentsById;
  // set later, it would be in the group's list but missing from the map.
  homework.assignments[0].dueAt = DateTime::fromUnixMicroseconds(1'700'000'100'000'000);
  for (const Assignment& a : homework.assignments) course.assignmentsById.set(a.id, a);
  course.assignmentGroupsByName.set("Homework", homework);
  // These entries decide the queues. a1 goes by student, and only 3101 is claimed, by 2411. a2
  // goes by group, and g1 has an entry without a grader. They must be in place before
  // setUngradedSubmissions, which files by the arrangement it finds at that moment.
  course.configFile.assignments.set("a1", AssignmentGrading("a1", Grading::byStudent));
  course.configFile.assignments.set("a2", AssignmentGrading("a2", Grading::byGroup));
  course.configFile.students.set("3101", StudentGrading("3101", "2411"));
  course.configFile.groups.set("g1", GroupGrading("g1", std::nullopt));
  // The odd microseconds, here and in s1's time, show up any rounding to milliseconds or seconds
  // in the kept copy.
  course.updatedAt = DateTime::fromUnixMicroseconds(1'700'000'000'123'456);
  Submission named = waiting("s1", "a1", "3101", "g1", 1'700'000'000'000'001);
  named.userName = "Amara";
  named.assignmentName = "HW 1";
  // s1 lands in 2411's queue. s2 has no group although a2 is graded by group, and s3's student has
  // no claim, so both end up without a grader. That way the sample fills both ungradedByGrader and
  // ungradedWithoutGrader.
  course.setUngradedSubmissions({named, waiting("s2", "a2", "3102", std::nullopt, 5),
                                 waiting("s3", "a1", "3102", std::nullopt, 7)});
  // A grading by a person and one by a process (no grader).
  course.gradingActivity.readUntil = DateTime::fromUnixMicroseconds(1'700'000'200'000'000);
  course.gradingActivity.events = {
      GradeChange{"e1", DateTime::fromUnixMicroseconds(1'700'000'150'000'000), UserId("2411"),
                  AssignmentId("a1")},
      GradeChange{"e2", DateTime::fromUnixMicroseconds(1'700'000'160'000'000), std::nullopt,
                  AssignmentId("a2")}};
  return course;
}

// The course must have 2411 among its staff, since the result of find is dereferenced without a
// check. The load time 42 is a small value that the round trip test can recognise.
std::string sampleBytes(const CourseInfo& course, const std::string& id = "118") {
  // The roster is turned into bytes on its own by rosterCacheBytes and handed in ready made, next
  // to the course that supplies the rest.
  return courseCacheBytes(CourseId(id), DateTime::fromUnixMicroseconds(42),
                          course.staffById.find("2411")->user, rosterCacheBytes(course), course);
}

TEST(CourseCache, AKeptCourseComesBackAsItWasLoaded) {
  const CourseInfo original = sampleCourse();
  CourseInfo back("Data Structures");
  // The course is filled in place, while the load time and the user who made the copy come back in
  // the returned CachedLoad.
  const CachedLoad kept = fillFromCache(back, "118", sampleBytes(original));
  EXPECT_EQ(kept.loadedAt.unixMicroseconds(), 42);
  EXPECT_EQ(kept.self, original.staffById.find("2411")->user) << "who claims offline";
  EXPECT_EQ(back.studentsById, original.studentsById);
  EXPECT_EQ(back.staffById, original.staffById);
  EXPECT_EQ(back.groupsById, original.groupsById);
  EXPECT_EQ(back.assignmentGroupsByName, original.assignmentGroupsByName);
  EXPECT_EQ(back.assignmentsById, original.assignmentsById);
  // The configuration is compared through its JSON form, so what counts as equal here is what
  // toJson writes.
  EXPECT_EQ(back.configFile.toJson(), original.configFile.toJson());
  EXPECT_EQ(back.updatedAt, original.updatedAt);
  EXPECT_EQ(back.gradingActivity, original.gradingActivity) << "the pace opens with the course";
  // Filed under their graders again, in the order Canvas listed them.
  EXPECT_EQ(back.ungradedByGrader, original.ungradedByGrader);
  EXPECT_EQ(back.ungradedWithoutGrader, original.ungradedWithoutGrader);
  // Stops the test if the queue is not exactly one long, because the next line indexes its first
  // element.
  ASSERT_EQ(back.ungraded("2411").size(), 1u);
  EXPECT_EQ(back.ungraded("2411")[0].userName, "Amara");
  EXPECT_EQ(back.name, "Data Structures") << "the name comes from the course list";
}

// Gradings read in this run since the copy was kept are not replaced by the copy's older ones.
TEST(CourseCache, NewerGradingsInMemoryStay) {
  CourseInfo course("Data Structures");
  // Later than the sample's readUntil of 1'700'000'200'000'000, so the activity in memory is the
  // newer of the two.
  course.gradingActivity.readUntil = DateTime::fromUnixMicroseconds(1'800'000'000'000'000);
  course.gradingActivity.lowerBound = true;
  fillFromCache(course, "118", sampleBytes(sampleCourse()));
  EXPECT_TRUE(course.gradingActivity.lowerBound);
  EXPECT_EQ(course.gradingActivity.readUntil->unixMicroseconds(), 1'800'000'000'000'000);
  // The two are 3101 and 3102. The course started with no students, so they can only have come
  // from the copy.
  EXPECT_EQ(course.studentsById.size(), 2u) << "the rest comes from the copy";
}

// One input that fillFromCache must refuse. The course id defaults to the one sampleBytes writes,
// so a case that leaves it alone is refused for its bytes and not for a mismatched course.
struct Refused {
  const char* what;
  std::string bytes;
  const char* courseId = "118";
};

class CourseCacheRefusal : public ::testing::TestWithParam<Refused> {};

TEST_P(CourseCacheRefusal, LeavesTheCourseAsItWas) {
  CourseInfo course("Shown");
  // Student 9 is not in the sample. If filling began before the bytes had been fully checked, the
  // sample's students would appear beside 9 or replace it.
  course.fileEnrollment(person("9", "Still here", "StudentEnrollment"));
  EXPECT_THROW(fillFromCache(course, GetParam().courseId, GetParam().bytes), FormatError)
      << GetParam().what;
  EXPECT_EQ(course.studentsById.keys(), std::vector<std::string>{"9"});
}

// The sample's bytes with the format number after the header replaced.
std::string withFormat(std::uint32_t format) {
  std::string bytes = sampleBytes(sampleCourse());
  // The number starts right after the header's newline, so the header's length is its offset. The
  // four bytes are written in the machine's own order, and the rest of the sample stays intact,
  // which leaves the format as the only reason to refuse.
  const std::size_t at = std::string("GRADELOOM KEPT COURSE\n").size();
  std::memcpy(bytes.data() + at, &format, sizeof format);
  return bytes;
}

// Every length the sample can be cut to fails to read; none reads as a shorter course.
TEST(CourseCache, EveryCutIsRefused) {
  const std::string bytes = sampleBytes(sampleCourse());
  // Runs from the empty string to one byte short of the whole. The full length is left out because
  // that copy is valid.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    CourseInfo course("Shown");
    EXPECT_THROW(fillFromCache(course, "118", bytes.substr(0, size)), FormatError) << size;
  }
}

// The case for another course uses an intact sample and changes only the id asked for, 119 instead
// of 118. The case with bytes after the end adds a single x to a complete copy, so reading all the
// records is not enough: the input must also end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, CourseCacheRefusal,
    ::testing::Values(Refused{"an older format", withFormat(0)},
                      Refused{"a newer format", withFormat(kCourseCacheFormat + 1)},
                      Refused{"another course's", sampleBytes(sampleCourse()), "119"},
                      Refused{"bytes after the end", sampleBytes(sampleCourse()) + "x"},
                      Refused{"a count larger than the file",
                              [] {
                                // The lambda is called on the spot, so the case stores the
                                // finished string. Eight bytes are replaced by eight, which keeps
                                // the length unchanged; the refusal has to come from the content.
                                std::string bytes = sampleBytes(sampleCourse());
                                // The last submission's count field is its neighbourhood: set
                                // every byte of the tail to 0xFF.
                                bytes.replace(bytes.size() - 8, 8, std::string(8, '\xff'));
                                return bytes;
                              }()},
                      Refused{"the JSON pending file", R"({"version":1,"changes":[]})"},
                      Refused{"nothing", ""}));

// Dots and slashes are percent-encoded, so an id such as ../x stays one file name instead of
// becoming a path to the parent folder. Plain digits pass through unchanged.
TEST(CourseCache, TheFileNameCannotLeaveTheFolder) {
  EXPECT_EQ(courseCacheFileName("118"), "course-118.kept");
  EXPECT_EQ(courseCacheFileName("../x"), "course-%2E%2E%2Fx.kept");
}

TEST(CourseFreshness, SaysHowOldTheShownCopyIs) {
  const DateTime now = DateTime::fromUnixMicroseconds(1'800'000'000'000'000);
  const DateTime threeMinutesAgo =
      DateTime::fromUnixMicroseconds(now.unixMicroseconds() - 3 * 60'000'000LL);
  const DateTime twoDaysAgo =
      DateTime::fromUnixMicroseconds(now.unixMicroseconds() - 2 * 86'400'000'000LL);
  using Refresh = Freshness::Refresh;
  EXPECT_EQ(freshnessText({threeMinutesAgo, Refresh::running, ""}, now),
            "Updated 3 minutes ago; refreshing…");
  // Once a refresh is done the shown course is current, so there is no line even though a load
  // time is given.
  EXPECT_EQ(freshnessText({threeMinutesAgo, Refresh::done, ""}, now), "");
  EXPECT_EQ(freshnessText({std::nullopt, Refresh::offline, ""}, now), "") << "nothing shown yet";
  // The expected text is built with shortLocalTime too, because the hour it prints depends on the
  // time zone of the machine running the test.
  EXPECT_EQ(freshnessText({threeMinutesAgo, Refresh::offline, ""}, now),
            "Offline: showing the course as of " + shortLocalTime(threeMinutesAgo, now));
  EXPECT_EQ(freshnessText({threeMinutesAgo, Refresh::failed, "Canvas refused (403)"}, now),
            "Not refreshed (Canvas refused (403)): showing the course as of " +
                shortLocalTime(threeMinutesAgo, now));
  // A time of day today; a date with it on another day.
  EXPECT_EQ(shortLocalTime(threeMinutesAgo, now).size(), 5u);
  // Two full days back is another calendar day in whichever zone the test runs.
  EXPECT_EQ(shortLocalTime(twoDaysAgo, now).size(), 16u);
}

}  // namespace
}  // namespace gradeloom
