// The demo's course set: what a TA sees on a real Canvas server in the middle of a term.
#include <glib.h>

#include <algorithm>
#include <array>
#include <random>

#include "tools/canvas_sim/records.h"
#include "tools/canvas_sim/simulator.h"

namespace canvas_sim {

namespace {

using namespace records;

// Must equal the id in the record signedInUser() returns: the simulator finds the signed-in user's
// enrollments by that id, so with another number this user would be nobody's teacher or TA in the
// demo.
constexpr long long kMe = 2411;
constexpr long long kSecond = 1;
constexpr long long kHour = 3600;
// Spans are counted in seconds, like the Unix times they are added to or taken from, so a day is
// 24 * 3600 = 86400.
constexpr long long kDay = 24 * kHour;

// This list and kLastNames hold 32 entries each, and pick() takes its range from size(). A longer
// list changes which names come out but not how many numbers are drawn, so groups and submission
// ages stay as they were.
const std::array kFirstNames = {
    "Zoë",    "Jürgen",  "Łucja",  "Chloé",   "Nuño",   "Björn",     "Ayşe",   "Søren",
    "Aoife",  "Siobhán", "Dương",  "Mihály",  "Žofie",  "Renée",     "José",   "Ingrid",
    "Amara",  "Kwame",   "Priya",  "Hiroshi", "Mei",    "Lucas",     "Hannah", "Omar",
    "Fatima", "Mateus",  "Élodie", "Ólafur",  "Ştefan", "Agnieszka", "Noah",   "Leilani"};
const std::array kLastNames = {
    "Okafor",     "Müller",     "Wiśniewska", "Dubois",  "Peña",         "Ångström", "Yılmaz",
    "Kierkegård", "Ní Bhriain", "Nguyễn",     "Kovács",  "Dvořák",       "Lefèvre",  "García",
    "Lindgren",   "Mensah",     "Iyer",       "Tanaka",  "Chen",         "Silva",    "Berg",
    "Haddad",     "Álvarez",    "Sørensen",   "Rossi",   "Papadopoulos", "O'Brien",  "Novák",
    "Schröder",   "Çelik",      "Kowalczyk",  "Ferreira"};

// Filled by position in demoDataSet, so the order of the fields matters. An entry that stops after
// `type` gets section 140 without a limit; Staff{2413, …, 142, true} is held to section 142.
struct Staff {
  long long id;
  const char* name;
  const char* login;
  const char* type;
  // The section of the enrollment; a TA who is limited sees and grades only that one.
  long long section = 140;
  bool limitedToSection = false;
};

// Canvas's time form with a zone offset, as it sends "submitted_at".
std::string isoTime(long long unixSeconds) {
  // The time is built in UTC, which is what makes the literal Z in the format true: 0 becomes
  // 1970-01-01T00:00:00Z.
  GDateTime* t = g_date_time_new_from_unix_utc(unixSeconds);
  gchar* text = g_date_time_format(t, "%Y-%m-%dT%H:%M:%SZ");
  // Copies the text before it is freed, since g_date_time_format hands over memory the caller must
  // release.
  std::string out = text;
  g_free(text);
  g_date_time_unref(t);
  return out;
}

// One course: its enrollments, groups with memberships, assignment groups and ungraded
// submissions, added to the data set's tables.
class CourseBuilder {
 public:
  // Keeps references to the data set and the random engine, so both must outlive the builder. The
  // builders of one data set share the engine and need starting ids far enough apart that their
  // records never meet.
  CourseBuilder(Json& data, std::mt19937& random, long long courseId, long long firstId)
      : data_(data), random_(random), courseId_(courseId), nextId_(firstId) {
    key_ = std::to_string(courseId);
    // These four tables are keyed by course and start empty here, replacing what the course had.
    // Memberships are keyed by group id instead and are made in addStudentsAndGroups.
    data_["enrollments"][key_] = Json::array();
    data_["groups"][key_] = Json::array();
    data_["assignment_groups"][key_] = Json::array();
    data_["submissions"][key_] = Json::array();
  }

  // One counter numbers enrollments, users, groups, memberships, assignments and submissions
  // alike, so no two records made from it share an id. Staff bring their own user ids.
  long long id() { return nextId_++; }
  // Gives 0 to count - 1 and takes exactly one number from the engine. `count` must be above zero,
  // as it is the divisor of a remainder.
  long long pick(long long count) { return static_cast<long long>(random_() % count); }

  std::string personName() {
    return std::string(kFirstNames[pick(kFirstNames.size())]) + " " +
           kLastNames[pick(kLastNames.size())];
  }

  // The enrollment gets a fresh id while the user keeps the fixed one, so the same person can be
  // enrolled in several courses under one user id.
  void addStaff(const Staff& s) {
    data_["enrollments"][key_].push_back(
        enrollment(id(), courseId_, s.type, s.section,
                   user(s.id, s.name, s.login, "SIS" + std::to_string(s.id), Json::array())));
    // Set on the record just appended. The simulator reads it when it counts a TA's waiting work,
    // and then leaves out students of other sections.
    data_["enrollments"][key_].back()["limit_privileges_to_course_section"] = s.limitedToSection;
  }

  // `students` students, spread over the first `groups - emptyGroups` of `groups` groups
  // (about one in twelve students in none).
  void addStudentsAndGroups(int students, int groups, int emptyGroups, int sections = 3) {
    // Groups get their ids and empty membership lists first, because students are put into them
    // next. The group records come last, once the number of members is known.
    std::vector<long long> groupIds;
    for (int g = 0; g < groups; ++g) {
      long long gid = id();
      groupIds.push_back(gid);
      data_["memberships"][std::to_string(gid)] = Json::array();
    }
    // The last `emptyGroups` groups get nobody. With 60 groups and 3 empty ones 57 are filled, so
    // student 0 and student 57 are both offered the first group.
    const int filled = groups - emptyGroups;
    for (int i = 0; i < students; ++i) {
      long long uid = id();
      Json groupIdsOfUser = Json::array();
      // A student who draws 0 stays without a group, and the place is not given to the next one.
      // Group sizes therefore differ a little.
      if (filled > 0 && pick(12) != 0) {
        long long gid = groupIds[static_cast<std::size_t>(i % filled)];
        groupIdsOfUser.push_back(gid);
        data_["memberships"][std::to_string(gid)].push_back(Json{{"id", id()},
                                                                 {"group_id", gid},
                                                                 {"user_id", uid},
                                                                 {"workflow_state", "accepted"},
                                                                 {"moderator", false}});
        // Remembered for addSubmissions, which looks up the group of a submission's student here;
        // a student without a group has no entry.
        groupOf_[uid] = gid;
      }
      studentIds_.push_back(uid);
      // About one student in twenty has no SIS id, so that null turns up in the data as well.
      Json sis = pick(20) == 0 ? Json(nullptr) : Json("S" + std::to_string(uid));
      // Sections are dealt out in turn from 140: with 8 sections they run to 147, with the default
      // 3 to 142. The sections of limited staff must fall in that range, or those staff would have
      // no students.
      data_["enrollments"][key_].push_back(
          enrollment(id(), courseId_, "StudentEnrollment", 140 + i % sections,
                     user(uid, personName(), "s" + std::to_string(uid), sis, groupIdsOfUser)));
    }
    for (int g = 0; g < groups; ++g) {
      char name[32];
      std::snprintf(name, sizeof name, "Lab group %02d", g + 1);
      long long gid = groupIds[static_cast<std::size_t>(g)];
      groupNames_[gid] = name;
      // Taken from the membership list, so the count shown for a group agrees with the members
      // listed for it.
      int members = static_cast<int>(data_["memberships"][std::to_string(gid)].size());
      data_["groups"][key_].push_back(group(gid, name, members, courseId_));
    }
    groupIds_ = groupIds;
  }

  // An assignment group of `count` assignments named "<stem> 1", …; returns their ids.
  std::vector<long long> addAssignmentGroup(const std::string& name, const std::string& stem,
                                            int count, double points, long long dueAt) {
    // Drawn before the assignments' ids, because each assignment record names its group.
    long long groupId = id();
    Json assignments = Json::array();
    std::vector<long long> ids;
    for (int a = 0; a < count; ++a) {
      long long aid = id();
      ids.push_back(aid);
      Json record = assignment(aid, stem + " " + std::to_string(a + 1), points, groupId);
      // Due dates are a week apart. Five assignments from a term start 70 days ago are due 70, 63,
      // 56, 49 and 42 days ago.
      record["due_at"] = isoTime(dueAt + kDay * 7 * a);
      assignments.push_back(record);
    }
    // The position counts from 1: it is the number of groups already stored plus one, read before
    // this group is appended.
    Json group = Json{{"id", groupId},
                      {"name", name},
                      {"position", data_["assignment_groups"][key_].size() + 1},
                      {"group_weight", 10.0},
                      {"assignments", assignments}};
    data_["assignment_groups"][key_].push_back(group);
    return ids;
  }

  // `count` ungraded submissions of random students to random assignments among `ids`,
  // submitted between `youngest` and `oldest` seconds before `now`. A group assignment's
  // submissions carry the student's group.
  void addSubmissions(const std::vector<long long>& ids, int count, long long now,
                      long long youngest, long long oldest, bool groupWork) {
    // Needs students and at least one assignment id, since pick() divides by both counts; call
    // addStudentsAndGroups first. A student may be drawn twice for one assignment, which gives two
    // submissions with ids of their own.
    for (int i = 0; i < count; ++i) {
      long long student =
          studentIds_[static_cast<std::size_t>(pick(static_cast<long long>(studentIds_.size())))];
      long long assignmentId =
          ids[static_cast<std::size_t>(pick(static_cast<long long>(ids.size())))];
      // The + 1 lets `oldest` itself be drawn. For 600 and 1000 the draw is 0 to 400, so the age
      // is 600 to 1000 seconds.
      long long age = youngest + pick(oldest - youngest + 1);
      Json groupId = nullptr;
      std::string groupName;
      // Group work of a student without a group keeps the null group. Testing count() first also
      // keeps the lookups below from adding empty entries.
      if (groupWork && groupOf_.count(student)) {
        groupId = groupOf_[student];
        groupName = groupNames_[groupOf_[student]];
      }
      // Ids rise with each call, so the table is in id order, which the simulator's listing keeps
      // and relies on.
      data_["submissions"][key_].push_back(
          submission(id(), assignmentId, student, isoTime(now - age), groupId, groupName));
    }
  }

  const std::vector<long long>& students() const { return studentIds_; }
  const std::vector<long long>& groups() const { return groupIds_; }

 private:
  Json& data_;
  std::mt19937& random_;
  long long courseId_;
  long long nextId_;
  std::string key_;
  std::vector<long long> studentIds_;
  std::vector<long long> groupIds_;
  std::map<long long, long long> groupOf_;
  std::map<long long, std::string> groupNames_;
};

// The shared file of the large course as the other staff left it: stamped entries as
// Gradeloom writes them, graders as text.
Json claimedByColleagues(const CourseBuilder& course, const std::vector<long long>& homework,
                         const std::vector<long long>& labs, const std::vector<long long>& quizzes,
                         const std::vector<long long>& projects,
                         const std::vector<long long>& essays,
                         const std::vector<long long>& exams) {
  // Ids are written as strings here, both as keys and as values, unlike the integer ids in the
  // Canvas tables.
  Json file = Json{
      {"assignments", Json::object()}, {"students", Json::object()}, {"groups", Json::object()}};
  auto setAssignments = [&](const std::vector<long long>& ids, const char* grading, Json grader) {
    for (long long a : ids)
      file["assignments"][std::to_string(a)] =
          Json{{"assignmentId", std::to_string(a)}, {"grading", grading}, {"graderId", grader}};
  };
  // Assignments divided by student or group, and autograded ones, name no grader themselves. For
  // the divided ones the grader is found in the students or groups part of the file.
  setAssignments(homework, "byStudent", nullptr);
  setAssignments(labs, "byGroup", nullptr);
  setAssignments(quizzes, "autograded", nullptr);
  setAssignments(projects, "byGroup", nullptr);
  setAssignments(essays, "single", "2413");
  setAssignments(exams, "single", "1001");
  const auto& students = course.students();
  // Leaves work unclaimed on purpose of the data: of 612 students the first 120 go to 2412, the
  // next 120 to 2413 and 60 to 2415, while 312 have no grader.
  for (std::size_t i = 0; i < 300 && i < students.size(); ++i) {
    const char* grader = i < 120 ? "2412" : i < 240 ? "2413" : "2415";
    file["students"][std::to_string(students[i])] =
        Json{{"studentId", std::to_string(students[i])}, {"graderId", grader}};
  }
  const auto& groups = course.groups();
  // The first 15 groups go to 2414 and the next 10 to 2415; the remaining groups have no entry.
  for (std::size_t g = 0; g < 25 && g < groups.size(); ++g)
    file["groups"][std::to_string(groups[g])] =
        Json{{"groupId", std::to_string(groups[g])}, {"graderId", g < 15 ? "2414" : "2415"}};
  return file;
}

// Canvas's ways of grading beside the plain one: a quiz whose answers wait for a person to mark
// them, an assignment graded anonymously, and one moderated by two graders and the teacher.
void gradedAsCanvasCan(Json& assignmentGroups, Json& submissions, long long quizToMark,
                       long long anonymous, long long moderated) {
  // Both loops go by reference, so the records are changed in place in the data set's tables.
  for (Json& group : assignmentGroups)
    for (Json& assignment : group["assignments"]) {
      if (assignment["id"] == anonymous) assignment["anonymize_students"] = true;
      if (assignment["id"] == moderated) {
        assignment["moderated_grading"] = true;
        assignment["grader_count"] = 2;
        assignment["final_grader_id"] = 1001;
      }
    }
  // Changes submissions that exist already, so it has to run after the quiz's submissions were
  // added. The simulator counts pending_review as waiting whatever the score.
  for (Json& submission : submissions)
    if (submission["assignment_id"] == quizToMark) {
      submission["workflow_state"] = "pending_review";
      submission["submission_type"] = "online_quiz";
    }
}

}  // namespace

// Two weeks of the course's grade-change log, newest last: each grader about `perDay` gradings on
// a working day (fewer at weekends), of random students' work of `assignments`.
void addGradeLog(Json& data, const std::string& course, std::mt19937& random,
                 const std::vector<std::pair<long long, int>>& graders,
                 const std::vector<long long>& students, const std::vector<long long>& assignments,
                 long long now) {
  Json& log = data["grade_changes"][course];
  // Starts the course's log afresh, dropping entries it had.
  log = Json::array();
  std::vector<std::pair<long long, Json>> events;
  for (long long day = 13; day >= 0; --day) {
    // A day here ends at the time of day of `now`, not at midnight; day 0 ends at `now` itself.
    const long long dayStart = now - day * kDay;
    const bool weekend = ((dayStart / kDay) + 4) % 7 >= 5;  // 1 January 1970 was a Thursday
    for (const auto& [grader, perDay] : graders) {
      // The first branch divides whole numbers, so 9 gives 2 and 3 gives 0. The second adds -1, 0
      // or 1: 9 gives 8 to 10, and 0 may give -1, for which the loop below does not run.
      const int count = weekend ? perDay / 4 : perDay + static_cast<int>(random() % 3) - 1;
      for (int i = 0; i < count; ++i) {
        // Goes back by less than ten hours from the end of the day, so no entry lies in the
        // future.
        const long long at = dayStart - static_cast<long long>(random() % (10 * kHour));
        events.emplace_back(at, Json{{"links",
                                      {{"grader", grader},
                                       {"assignment", assignments[random() % assignments.size()]},
                                       {"student", students[random() % students.size()]}}}});
      }
    }
  }
  // Events were made grader by grader, so they are put in time order here. The simulator reads the
  // log from its end to answer newest first.
  std::sort(events.begin(), events.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Numbered after the sort, so gc-1 is the oldest entry and ids rise with time.
  for (auto& [at, event] : events) {
    event["id"] = "gc-" + std::to_string(log.size() + 1);
    event["created_at"] = isoTime(at);
    event["event_type"] = "grade_change";
    event["grade_after"] = "A";
    log.push_back(std::move(event));
  }
}

// The same seed and `now` give the same data set. One engine runs through the three courses in
// order, so an extra draw in one changes the random choices in those after it.
Json demoDataSet(unsigned seed, long long now) {
  std::mt19937 random(seed);
  Json d = Json::object();
  d["token"] = "demo-token";
  d["self"] = signedInUser();
  // Course 3304 gets no builder and so no enrollments: the user is a student there, and its
  // listings come out empty.
  d["courses"] =
      Json::array({course(3301, "Introduction to Programming", "CS 101", {"TaEnrollment"}),
                   course(3302, "Data Structures", "CS 210", {"TeacherEnrollment"}),
                   course(3303, "Software Engineering Studio", "CS 360", {"TaEnrollment"}),
                   course(3304, "Linear Algebra", "MATH 221", {"StudentEnrollment"})});
  for (const char* table : {"enrollments", "groups", "memberships", "assignment_groups",
                            "submissions", "files", "file_contents"})
    d[table] = Json::object();
  const long long termStart = now - kDay * 7 * 10;

  // The large course: six staff, about 600 students, 60 groups, 8 assignment groups of 5.
  {
    // The three courses number from 400000, 500000 and 600000; each uses a few thousand ids at
    // most.
    CourseBuilder c(d, random, 3301, 400000);
    for (const Staff& s : {Staff{kMe, "Dana Whitfield", "dwhitfield", "TaEnrollment"},
                           Staff{1001, "Prof. Åsa Lindqvist", "alindqvist", "TeacherEnrollment"},
                           Staff{2412, "Rémi Fontaine", "rfontaine", "TaEnrollment"},
                           Staff{2413, "Priyanka Iyer", "piyer", "TaEnrollment", 142, true},
                           Staff{2414, "Mateo Núñez", "mnunez", "TaEnrollment"},
                           Staff{2415, "Chiara Bruno", "cbruno", "TaEnrollment", 146, true}})
      c.addStaff(s);
    c.addStaff(Staff{5001, "Course Designer", "designer", "DesignerEnrollment"});
    // Eight lab sections of about 76.
    c.addStudentsAndGroups(612, 60, 3, 8);
    auto homework = c.addAssignmentGroup("Homework", "Homework", 5, 10, termStart);
    auto labs = c.addAssignmentGroup("Labs", "Lab", 5, 20, termStart + kDay);
    auto quizzes = c.addAssignmentGroup("Quizzes", "Quiz", 5, 5, termStart + 2 * kDay);
    auto projects = c.addAssignmentGroup("Projects", "Project", 5, 50, termStart + 3 * kDay);
    auto essays = c.addAssignmentGroup("Essays", "Essay", 5, 25, termStart + 4 * kDay);
    auto exams = c.addAssignmentGroup("Exams", "Exam", 5, 100, termStart + 5 * kDay);
    auto participation = c.addAssignmentGroup("Participation", "Week", 5, 2, termStart);
    auto extra = c.addAssignmentGroup("Extra credit", "Challenge", 5, 5, termStart + 6 * kDay);
    // Ages: homework from minutes to three weeks (its graders go red), labs four to seven
    // days (amber), the rest recent (green).
    c.addSubmissions(homework, 150, now, kSecond * 60 * 10, 21 * kDay, false);
    c.addSubmissions(labs, 70, now, 4 * kDay + kHour, 7 * kDay, true);
    c.addSubmissions(projects, 40, now, kSecond * 60 * 20, 3 * kDay, true);
    c.addSubmissions(essays, 40, now, 2 * kHour, 3 * kDay, false);
    c.addSubmissions(exams, 30, now, kSecond * 60 * 5, 2 * kDay, false);
    c.addSubmissions(quizzes, 20, now, kHour, 10 * kDay, false);
    c.addSubmissions(participation, 15, now, kHour, 6 * kDay, false);
    c.addSubmissions(extra, 15, now, kHour, 12 * kDay, false);
    // Uses the last assignment of each set, and comes after the submissions because it rewrites
    // those of the quiz.
    gradedAsCanvasCan(d["assignment_groups"]["3301"], d["submissions"]["3301"], quizzes.back(),
                      essays.back(), exams.back());
    Json file = claimedByColleagues(c, homework, labs, quizzes, projects, essays, exams);
    // The last quiz has essay questions: its answers wait for Dana to mark them.
    file["assignments"][std::to_string(quizzes.back())]["grading"] = "single";
    file["assignments"][std::to_string(quizzes.back())]["graderId"] = std::to_string(kMe);
    // The file is stored as text, so the changes to the last quiz above must be made before dump()
    // is called.
    addFile(d, 3301, 88001, "gradeloom_config.json", file.dump(), isoTime(now - 2 * kDay));
    // Grade-log entries are drawn from homework and labs together, so the two id lists are joined
    // in a copy.
    std::vector<long long> graded = homework;
    graded.insert(graded.end(), labs.begin(), labs.end());
    // Its own numbers, so that the rest of the demo stays as it was.
    std::mt19937 logRandom(seed + 1);
    addGradeLog(d, "3301", logRandom,
                {{kMe, 6}, {1001, 1}, {2412, 9}, {2413, 0}, {2414, 4}, {2415, 3}}, c.students(),
                graded, now);
  }

  // A mid-sized course with no shared file yet: the signed-in user teaches it.
  {
    CourseBuilder c(d, random, 3302, 500000);
    for (const Staff& s : {Staff{kMe, "Dana Whitfield", "dwhitfield", "TeacherEnrollment"},
                           Staff{2420, "Noor Al-Sayed", "nalsayed", "TaEnrollment"},
                           Staff{2421, "Tomás Ortega", "tortega", "TaEnrollment"}})
      c.addStaff(s);
    c.addStudentsAndGroups(48, 10, 1);
    auto homework = c.addAssignmentGroup("Homework", "Problem set", 4, 10, termStart);
    auto projects = c.addAssignmentGroup("Projects", "Project", 3, 40, termStart + 2 * kDay);
    // The returned ids are not needed: these exams have no submissions.
    c.addAssignmentGroup("Exams", "Midterm", 2, 100, termStart + 4 * kDay);
    c.addSubmissions(homework, 30, now, kSecond * 60 * 30, 10 * kDay, false);
    c.addSubmissions(projects, 12, now, kHour, 5 * kDay, true);
  }

  // A small studio course, no shared file yet.
  {
    CourseBuilder c(d, random, 3303, 600000);
    for (const Staff& s :
         {Staff{kMe, "Dana Whitfield", "dwhitfield", "TaEnrollment"},
          Staff{1002, "Prof. Grégoire Lemaître", "glemaitre", "TeacherEnrollment"}})
      c.addStaff(s);
    c.addStudentsAndGroups(24, 6, 0);
    auto sprints = c.addAssignmentGroup("Sprints", "Sprint review", 4, 20, termStart);
    c.addAssignmentGroup("Reviews", "Peer review", 2, 5, termStart + kDay);
    c.addSubmissions(sprints, 15, now, kHour, 9 * kDay, true);
  }
  // Has to follow the three courses, since it derives the section records from the enrollments
  // they added.
  addSectionsOfEnrollments(d, "Lab");
  return d;
}

}  // namespace canvas_sim
