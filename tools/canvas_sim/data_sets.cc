// Data sets for the simulator, in Canvas's reply shapes (integer ids, extra members).
#include <random>
#include <set>

#include "tools/canvas_sim/records.h"
#include "tools/canvas_sim/simulator.h"

namespace canvas_sim {

namespace records {

// The name serves as full, sortable and short name alike. sisId and groupIds are Json, so a caller
// can pass null for a user without an SIS id and an empty array for one in no group.
Json user(long long id, const std::string& name, const std::string& login, const Json& sisId,
          const Json& groupIds) {
  Json u = Json::object();
  u["id"] = id;
  u["name"] = name;
  u["created_at"] = "2024-08-01T10:00:00-06:00";
  u["sortable_name"] = name;
  u["short_name"] = name;
  u["sis_user_id"] = sisId;
  u["integration_id"] = nullptr;
  u["login_id"] = login;
  u["group_ids"] = groupIds;
  return u;
}

// Wraps a user() record in an enrollment. u must already hold an integer "id" and a "sis_user_id":
// it is const, so the subscripts below can read members but not add a missing one.
Json enrollment(long long id, long long courseId, const std::string& type, long long section,
                const Json& u) {
  Json e = Json::object();
  e["id"] = id;
  e["user_id"] = u["id"];
  e["course_id"] = courseId;
  e["type"] = type;
  e["created_at"] = "2026-08-20T16:01:00Z";
  e["updated_at"] = "2026-08-20T16:01:00Z";
  e["associated_user_id"] = nullptr;
  e["course_section_id"] = section;
  e["root_account_id"] = 1;
  // Starts as false for everyone; a caller that wants a limited member sets it on the finished
  // record, as sampleDataSet does for user 2412.
  e["limit_privileges_to_course_section"] = false;
  e["enrollment_state"] = "active";
  e["role"] = type;
  // Only students get 3; teachers and designers share 4 with the TAs.
  e["role_id"] = type == "StudentEnrollment" ? 3 : 4;
  e["sis_user_id"] = u["sis_user_id"];
  e["html_url"] = "https://canvas.example.edu/courses/" + std::to_string(courseId) + "/users/" +
                  std::to_string(u["id"].get<long long>());
  e["grades"] = Json{{"current_score", 88.4}, {"final_score", 71.2}};
  e["user"] = u;
  return e;
}

Json course(long long id, const std::string& name, const std::string& code,
            const std::vector<std::string>& roles) {
  Json c = Json::object();
  c["id"] = id;
  c["name"] = name;
  c["account_id"] = 3;
  c["course_code"] = code;
  c["workflow_state"] = "available";
  c["default_view"] = "modules";
  c["time_zone"] = "America/Denver";
  c["enrollments"] = Json::array();
  // One entry per role, so a course with two roles lists the same user twice. Any role other than
  // TaEnrollment and TeacherEnrollment gets the type "student". The user_id has to stay equal to
  // the id in signedInUser().
  for (const std::string& role : roles)
    c["enrollments"].push_back(Json{{"type", role == "TaEnrollment"        ? "ta"
                                             : role == "TeacherEnrollment" ? "teacher"
                                                                           : "student"},
                                    {"role", role},
                                    {"role_id", 4},
                                    {"user_id", 2411},
                                    {"enrollment_state", "active"},
                                    {"limit_privileges_to_course_section", false}});
  return c;
}

// members is written down as given and not compared with the memberships table, so the caller
// keeps the two in step.
Json group(long long id, const std::string& name, int members, long long courseId) {
  return Json{{"id", id},
              {"name", name},
              {"created_at", "2026-08-25T18:00:00Z"},
              {"max_membership", 4},
              {"is_public", false},
              {"join_level", "invitation_only"},
              {"group_category_id", 311},
              {"description", nullptr},
              {"members_count", members},
              {"context_type", "Course"},
              {"course_id", courseId}};
}

// groupId should be the id of the assignment group whose "assignments" array the record is put in,
// since the link is stored on both sides.
Json assignment(long long id, const std::string& name, double points, long long groupId) {
  return Json{{"id", id},
              {"name", name},
              {"description", "<p>" + name + "</p>"},
              {"due_at", "2026-09-12T05:59:59Z"},
              {"points_possible", points},
              {"grading_type", "points"},
              {"assignment_group_id", groupId},
              {"submission_types", Json::array({"online_upload"})},
              {"published", true}};
}

// A null groupId marks individual work: the "group" object is still there, but its id and name are
// both null and groupName is ignored.
Json submission(long long id, long long assignmentId, long long userId, const std::string& at,
                const Json& groupId, const std::string& groupName) {
  return Json{{"id", id},
              {"body", nullptr},
              {"url", nullptr},
              {"grade", nullptr},
              {"score", nullptr},
              {"submitted_at", at},
              {"assignment_id", assignmentId},
              {"user_id", userId},
              {"submission_type", "online_upload"},
              {"workflow_state", "submitted"},
              {"graded_at", nullptr},
              {"grader_id", nullptr},
              {"attempt", 1},
              {"late", false},
              {"missing", false},
              {"group", Json{{"id", groupId},
                             {"name", groupId.is_null() ? Json(nullptr) : Json(groupName)}}}};
}

// Stores a file in two tables: its record under the course id and its text under the file id, both
// keys as decimal text. The size is taken from contents, so record and text agree.
void addFile(Json& data, long long courseId, long long fileId, const std::string& name,
             const std::string& contents, const std::string& at) {
  Json record = Json{{"id", fileId},
                     {"uuid", "demo-" + std::to_string(fileId)},
                     {"folder_id", 6611},
                     {"display_name", name},
                     {"filename", name},
                     {"upload_status", "success"},
                     {"content-type", "application/json"},
                     {"size", contents.size()},
                     {"created_at", at},
                     {"updated_at", at},
                     {"modified_at", at},
                     {"locked", false},
                     {"hidden", false},
                     {"mime_class", "file"}};
  // Assigns a new one-element array rather than appending, so a second call for the same course
  // replaces the listed file, while the earlier text stays in "file_contents".
  data["files"][std::to_string(courseId)] = Json::array({record});
  data["file_contents"][std::to_string(fileId)] = contents;
}

// The id 2411 recurs in course() and in the TA enrollments of both data sets; that is how the
// signed-in user is found among a course's staff. Change them together.
Json signedInUser() {
  Json self = user(2411, "Dana Whitfield", "dwhitfield", "DW10293", Json::array());
  self["avatar_url"] = "https://canvas.example.edu/images/messages/avatar-50.png";
  self["locale"] = nullptr;
  return self;
}

// Derives section records from the section ids that enrollments mention, so it has to run after
// the enrollments are filled in. Course keys must be decimal text, because std::stoll throws on
// anything else.
void addSectionsOfEnrollments(Json& data, const std::string& prefix) {
  // Both tables are made before either is walked: a new member moves the others.
  Json& all = data["sections"];
  // A member the subscript has just created is null. Making it an object here means the table
  // exists even when the function returns early for lack of enrollments.
  if (!all.is_object()) all = Json::object();
  const Json& enrollmentsByCourse = data["enrollments"];
  if (!enrollmentsByCourse.is_object()) return;
  for (const auto& [course, enrollments] : enrollmentsByCourse.items()) {
    // A course that already has an entry keeps it untouched, so calling this again changes nothing
    // for it.
    if (all.contains(course)) continue;
    std::set<long long> ids;
    // Enrollments whose section id is absent, null or not an integer are passed over. The set
    // drops duplicates and sorts, so the numbers in the names follow ascending ids, not enrollment
    // order: 141, 140, 141 gives 140 number 1 and 141 number 2.
    for (const Json& e : enrollments)
      if (e.value("course_section_id", Json()).is_number_integer())
        ids.insert(e["course_section_id"].get<long long>());
    Json sections = Json::array();
    int place = 0;
    for (long long id : ids)
      sections.push_back(Json{{"id", id},
                              {"name", prefix + " " + std::to_string(++place)},
                              {"course_id", std::stoll(course)},
                              {"sis_section_id", nullptr},
                              {"integration_id", nullptr},
                              {"start_at", nullptr},
                              {"end_at", nullptr},
                              {"restrict_enrollments_to_section_dates", nullptr},
                              {"nonxlist_course_id", nullptr}});
    all[course] = std::move(sections);
  }
}

}  // namespace records

using namespace records;

// A small fixed data set. Only course 118 has people, groups, assignments and submissions; the
// other three appear in the course list alone. Tables are keyed by course or group id as text,
// although the records themselves carry integer ids.
Json sampleDataSet() {
  Json d = Json::object();
  d["token"] = "sim-token";
  d["self"] = signedInUser();
  d["courses"] =
      Json::array({course(118, "Data Structures (Fall)", "CS 210", {"TaEnrollment"}),
                   course(204, "Operating Systems", "CS 330", {"TeacherEnrollment"}),
                   course(97, "Linear Algebra", "MATH 221", {"StudentEnrollment"}),
                   course(1201, "Compilers", "CS 440", {"StudentEnrollment", "TaEnrollment"})});
  // Despite its name this array takes every enrollment of the course: eight students, then two
  // TAs, a teacher and a designer.
  Json students = Json::array();
  const char* names[] = {"Amara Okafor", "Liam Chen",   "Sofia Rossi", "Noah Patel",
                         "Mei Tanaka",   "Lucas Silva", "Hannah Berg", "Omar Haddad"};
  long long enrollmentId = 55012;
  // Students 3101 to 3108 alternate between sections 140 and 141, while the first four are in
  // group 7702 and the rest in 7710, so each group spans both sections. Student 3102 (i = 1) has a
  // null SIS id.
  for (int i = 0; i < 8; ++i) {
    long long id = 3101 + i;
    Json groupIds = Json::array({i < 4 ? 7702 : 7710});
    Json sis = i == 1 ? Json(nullptr) : Json("S00918" + std::to_string(20 + i));
    students.push_back(
        enrollment(enrollmentId++, 118, "StudentEnrollment", 140 + i % 2,
                   user(id, names[i], "student" + std::to_string(id), sis, groupIds)));
  }
  students.push_back(
      enrollment(enrollmentId++, 118, "TaEnrollment", 140,
                 user(2411, "Dana Whitfield", "dwhitfield", "DW10293", Json::array())));
  students.push_back(
      enrollment(enrollmentId++, 118, "TeacherEnrollment", 140,
                 user(1001, "Prof. Ada Lindqvist", "alindqvist", "AL00001", Json::array())));
  students.push_back(enrollment(enrollmentId++, 118, "TaEnrollment", 141,
                                user(2412, "Ravi Menon", "rmenon", "RM20021", Json::array())));
  // back() is the enrollment pushed just above, so this must stay ahead of the next push_back.
  students.back()["limit_privileges_to_course_section"] = true;
  students.push_back(enrollment(enrollmentId++, 118, "DesignerEnrollment", 140,
                                user(5001, "Course Designer", "designer", nullptr, Json::array())));
  d["enrollments"]["118"] = students;
  d["groups"]["118"] = Json::array({group(7702, "Team 1", 4, 118), group(7710, "Team 2", 4, 118)});
  // Repeats the split made in the students' group_ids: 7702 gets 3101 to 3104 and 7710 gets 3105
  // to 3108. The member count of 4 given to group() above relies on it too.
  for (long long g : {7702LL, 7710LL}) {
    Json members = Json::array();
    for (int i = 0; i < 4; ++i) {
      long long userId = 3101 + (g == 7702 ? i : 4 + i);
      members.push_back(Json{{"id", 90211 + userId},
                             {"group_id", g},
                             {"user_id", userId},
                             {"workflow_state", "accepted"},
                             {"moderator", false}});
    }
    d["memberships"][std::to_string(g)] = members;
  }
  d["assignment_groups"]["118"] = Json::array(
      {Json{{"id", 501},
            {"name", "Homework"},
            {"position", 1},
            {"group_weight", 40.0},
            {"assignments", Json::array({assignment(9001, "Binary heap", 10.0, 501),
                                         assignment(9002, "Hash tables", 10.0, 501)})}},
       Json{{"id", 502},
            {"name", "Projects"},
            {"position", 2},
            {"group_weight", 60.0},
            {"assignments", Json::array({assignment(9010, "Team project", 50.0, 502)})}}});
  Json subs = Json::array();
  long long subId = 700201;
  // Two submissions per student: one for 9001 without a group and one for 9010 under the student's
  // team. The first one's day is a single digit after a literal 0, which holds for i up to 8. The
  // second's time has fractional seconds, so both time forms occur. Assignment 9002 gets none.
  for (int i = 0; i < 8; ++i) {
    long long userId = 3101 + i;
    subs.push_back(submission(subId++, 9001, userId,
                              "2026-12-0" + std::to_string(1 + i) + "T21:14:07Z", nullptr));
    subs.push_back(
        submission(subId++, 9010, userId, "2026-12-09T02:40:51.123Z", Json(i < 4 ? 7702 : 7710)));
  }
  d["submissions"]["118"] = subs;
  addSectionsOfEnrollments(d);
  return d;
}

// The same seed and sizes give the same data: the standard fixes the output of mt19937, and the
// draws use plain remainders instead of library distributions, whose results may differ between
// implementations. Adding or reordering a draw changes everything drawn after it.
Json generatedDataSet(unsigned seed, Sizes sizes) {
  std::mt19937 random(seed);
  // Keeps the sample's token, user and course list, then replaces the people, groups, memberships,
  // assignments and submissions of course 118.
  Json d = sampleDataSet();
  const long long courseId = 118;
  Json enrollments = Json::array();
  Json groups = Json::array();
  d["memberships"] = Json::object();
  // Each group starts with a count of 0 and an empty membership list, so a group that no student
  // draws still has an entry. The real counts are set once all students are placed.
  for (int g = 0; g < sizes.groups; ++g) {
    groups.push_back(group(7000 + g, "Team " + std::to_string(g + 1), 0, courseId));
    d["memberships"][std::to_string(7000 + g)] = Json::array();
  }
  for (int i = 0; i < sizes.students; ++i) {
    long long id = 10000 + i;
    Json groupIds = Json::array();
    // Without groups there is nothing to draw from, and the remainder would divide by zero; the
    // student then keeps an empty group list.
    if (sizes.groups > 0) {
      long long g = 7000 + static_cast<long long>(random() % sizes.groups);
      groupIds.push_back(g);
      d["memberships"][std::to_string(g)].push_back(Json{
          {"id", 200000 + i}, {"group_id", g}, {"user_id", id}, {"workflow_state", "accepted"}});
    }
    enrollments.push_back(
        enrollment(60000 + i, courseId, "StudentEnrollment", 140 + i % 3,
                   user(id, "Student " + std::to_string(i + 1), "s" + std::to_string(id),
                        "S" + std::to_string(id), groupIds)));
  }
  enrollments.push_back(
      enrollment(59999, courseId, "TaEnrollment", 140,
                 user(2411, "Dana Whitfield", "dwhitfield", "DW10293", Json::array())));
  // Starts at 1 because the signed-in user is the first staff member. With sizes.staff = 5 this
  // adds 3001 to 3004, of whom 3004 is a teacher. Enrollment ids stay clear of 59999 while
  // sizes.staff is below 1000.
  for (int s = 1; s < sizes.staff; ++s) {
    long long id = 3000 + s;
    enrollments.push_back(
        enrollment(59000 + s, courseId, s % 4 == 0 ? "TeacherEnrollment" : "TaEnrollment", 140,
                   user(id, "Grader " + std::to_string(s), "g" + std::to_string(id),
                        "G" + std::to_string(id), Json::array())));
  }
  for (Json& group : groups)
    group["members_count"] = d["memberships"][std::to_string(group["id"].get<long long>())].size();
  d["enrollments"]["118"] = enrollments;
  d["groups"]["118"] = groups;
  Json assignments = Json::array();
  for (int a = 0; a < sizes.assignments; ++a)
    assignments.push_back(assignment(20000 + a, "Assignment " + std::to_string(a + 1), 10.0, 501));
  // Replaces both of the sample's assignment groups with one, whose id 501 matches the one passed
  // to assignment().
  d["assignment_groups"]["118"] = Json::array(
      {Json{{"id", 501}, {"name", "Assignments"}, {"position", 1}, {"assignments", assignments}}});
  Json subs = Json::array();
  // std::max keeps the divisors above zero. The same student and assignment can be drawn more than
  // once; the submission ids still differ.
  for (int i = 0; i < sizes.submissions; ++i) {
    long long student = 10000 + static_cast<long long>(random() % std::max(1, sizes.students));
    long long a = 20000 + static_cast<long long>(random() % std::max(1, sizes.assignments));
    // Days run from 1 to 14 and are padded to two digits: 5 becomes "05", 12 stays "12".
    int day = 1 + static_cast<int>(random() % 14);
    std::string at =
        "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T12:00:00Z";
    subs.push_back(submission(900000 + i, a, student, at, nullptr));
  }
  d["submissions"]["118"] = subs;
  if (sizes.claimed) {
    // Every assignment graded per student, every student claimed by one of the staff in turn.
    Json file = Json{
        {"assignments", Json::object()}, {"students", Json::object()}, {"groups", Json::object()}};
    for (int a = 0; a < sizes.assignments; ++a) {
      std::string id = std::to_string(20000 + a);
      file["assignments"][id] = Json{{"assignmentId", id}, {"grading", "byStudent"}};
    }
    for (int i = 0; i < sizes.students; ++i) {
      std::string id = std::to_string(10000 + i);
      // Uses the same ids as the staff enrollments above. With three staff, students 10000 to
      // 10003 go to 2411, 3001, 3002 and 2411 again. sizes.staff must be at least 1 here, as it is
      // the divisor.
      std::string grader = i % sizes.staff == 0 ? "2411" : std::to_string(3000 + i % sizes.staff);
      file["students"][id] = Json{{"studentId", id}, {"graderId", grader}};
    }
    addFile(d, courseId, 88001, "gradeloom_config.json", file.dump(), "2026-12-01T12:00:00Z");
  }
  addSectionsOfEnrollments(d);
  return d;
}

}  // namespace canvas_sim
