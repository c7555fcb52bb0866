// canvas-sim: the Canvas simulator as a standalone server, for the demo.
//
// Prints the host name to enter, the token, and the certificate file (for SSL_CERT_FILE), then
// serves until interrupted.
#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/canvas_sim/records.h"
#include "tools/canvas_sim/simulator.h"

namespace {
constexpr unsigned kDemoSeed = 2026;
gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}
}  // namespace

// Course 118's shared file as a divided course has it: a third of the assignments with one
// grader, a third graded per student, a third per group; every student and every group claimed
// by one of the staff in turn.
void divideCourse(canvas_sim::Json& data) {
  std::vector<std::string> staff;
  for (const canvas_sim::Json& e : data["enrollments"]["118"])
    if (e.value("type", "") != "StudentEnrollment") staff.push_back(e["user_id"].dump());
  if (staff.empty()) return;
  canvas_sim::Json file = {{"assignments", canvas_sim::Json::object()},
                           {"students", canvas_sim::Json::object()},
                           {"groups", canvas_sim::Json::object()}};
  std::size_t turn = 0;
  const char* kinds[] = {"single", "byStudent", "byGroup"};
  for (const canvas_sim::Json& group : data["assignment_groups"]["118"])
    for (const canvas_sim::Json& assignment : group["assignments"]) {
      const std::string id = assignment["id"].dump();
      canvas_sim::Json entry = {{"assignmentId", id}, {"grading", kinds[turn % 3]}};
      if (turn % 3 == 0) entry["graderId"] = staff[turn % staff.size()];
      file["assignments"][id] = entry;
      ++turn;
    }
  for (const canvas_sim::Json& e : data["enrollments"]["118"])
    if (e.value("type", "") == "StudentEnrollment") {
      const std::string id = e["user_id"].dump();
      file["students"][id] = {{"studentId", id}, {"graderId", staff[turn++ % staff.size()]}};
    }
  std::map<long long, canvas_sim::Json> groupOf;
  for (const canvas_sim::Json& group : data["groups"]["118"]) {
    const std::string id = group["id"].dump();
    file["groups"][id] = {{"groupId", id}, {"graderId", staff[turn++ % staff.size()]}};
    for (const canvas_sim::Json& membership : data["memberships"][id])
      groupOf[membership["user_id"].get<long long>()] = {{"id", group["id"]},
                                                         {"name", group["name"]}};
  }
  // The work of a group assignment carries the student's group, as Canvas lists it.
  for (canvas_sim::Json& submission : data["submissions"]["118"]) {
    const canvas_sim::Json& entry = file["assignments"][submission["assignment_id"].dump()];
    auto group = groupOf.find(submission["user_id"].get<long long>());
    if (entry.value("grading", "") == "byGroup" && group != groupOf.end())
      submission["group"] = group->second;
  }
  canvas_sim::records::addFile(data, 118, 88001, "gradeloom_config.json", file.dump(),
                               "2026-12-01T12:00:00Z");
}

// `count` gradings of course 118 spread evenly over the last 14 days, by its staff in turn, in
// its grade-change log (oldest first, as the simulator keeps it).
void addGradeLog(canvas_sim::Json& data, long count) {
  std::vector<long long> staff, assignments;
  for (const canvas_sim::Json& e : data["enrollments"]["118"])
    if (e.value("type", "") != "StudentEnrollment") staff.push_back(e["user_id"].get<long long>());
  for (const canvas_sim::Json& group : data["assignment_groups"]["118"])
    for (const canvas_sim::Json& assignment : group["assignments"])
      assignments.push_back(assignment["id"].get<long long>());
  if (staff.empty() || assignments.empty()) return;
  const gint64 now = g_get_real_time() / G_USEC_PER_SEC;
  const gint64 span = 14LL * 24 * 3600 - 60;
  canvas_sim::Json& log = data["grade_changes"]["118"];
  log = canvas_sim::Json::array();
  for (long i = 0; i < count; ++i) {
    GDateTime* at = g_date_time_new_from_unix_utc(now - span + span * i / count);
    gchar* iso = g_date_time_format_iso8601(at);
    log.push_back({{"id", "gc-" + std::to_string(i + 1)},
                   {"created_at", iso},
                   {"event_type", "grade_change"},
                   {"grade_after", "A"},
                   {"links",
                    {{"grader", staff[static_cast<std::size_t>(i) % staff.size()]},
                     {"assignment", assignments[static_cast<std::size_t>(i) % assignments.size()]},
                     {"student", 10000 + i % 5000}}}});
    g_free(iso);
    g_date_time_unref(at);
  }
}

int main(int argc, char** argv) {
  canvas_sim::Json data = canvas_sim::sampleDataSet();
  const char* infoFile = nullptr;
  unsigned latencyMs = 0;
  bool rateLimit = false;
  bool fastListings = true;
  bool divided = false;
  long gradeLog = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      std::ifstream in(argv[++i]);
      std::stringstream text;
      text << in.rdbuf();
      data = canvas_sim::Json::parse(text.str());
    } else if (std::strcmp(argv[i], "--large") == 0) {
      data = canvas_sim::generatedDataSet(7, canvas_sim::Sizes{});
    } else if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
      // STUDENTS,GROUPS,SUBMISSIONS[,ASSIGNMENTS] of a generated course 118, every submission
      // with a grader (for benchmarks).
      canvas_sim::Sizes sizes;
      sizes.claimed = true;
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &sizes.students, &sizes.groups, &sizes.submissions,
                      &sizes.assignments) < 3)
        return 2;
      data = canvas_sim::generatedDataSet(7, sizes);
    } else if (std::strcmp(argv[i], "--demo") == 0) {
      data = canvas_sim::demoDataSet(kDemoSeed, g_get_real_time() / G_USEC_PER_SEC);
    } else if (std::strcmp(argv[i], "--info") == 0 && i + 1 < argc) {
      infoFile = argv[++i];
    } else if (std::strcmp(argv[i], "--rate-limit") == 0) {
      rateLimit = true;
    } else if (std::strcmp(argv[i], "--divided") == 0) {
      divided = true;
    } else if (std::strcmp(argv[i], "--grade-log") == 0 && i + 1 < argc) {
      gradeLog = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--without-fast-listings") == 0) {
      // As a server that refuses the users listing of course 118 and leaves the members out of
      // its group listing: the course loads as enrollments and one listing per group.
      fastListings = false;
    } else if (std::strcmp(argv[i], "--latency") == 0 && i + 1 < argc) {
      // Milliseconds before every answer, as a real server far away takes.
      latencyMs = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr,
                   "usage: canvas-sim [--data FILE.json | --large | --sizes S,G,SUB | --demo] "
                   "[--divided] [--grade-log N] [--info FILE] [--latency MS] [--rate-limit] "
                   "[--without-fast-listings]\n");
      return 2;
    }
  }
  if (divided) divideCourse(data);
  if (gradeLog > 0) addGradeLog(data, gradeLog);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  canvas_sim::Simulator simulator(data);
  // The demo runs for hours: keep only the latest requests.
  simulator.setRequestLimit(1000);
  simulator.setLatency(latencyMs);
  // Canvas's throttling by request cost, with its published defaults.
  if (rateLimit) simulator.setRateLimit(canvas_sim::RateLimit{});
  if (!fastListings) {
    simulator.addFault(canvas_sim::Fault::unauthorized("/api/v1/courses/118/users"));
    simulator.setGroupsEmbedUsers(false);
  }
  // What it has sent, for benchmarks that compare memory with the data received.
  simulator.route("GET", "/sim/stats", [&simulator](const canvas_sim::RecordedRequest&) {
    canvas_sim::Reply reply;
    reply.body = canvas_sim::Json{{"bytes_served", simulator.bytesServed()},
                                  {"requests", simulator.requestCount()},
                                  {"throttled", simulator.throttledCount()}}
                     .dump();
    return reply;
  });
  // Students submit and graders grade, for benchmarks of the refresh: "new=N&graded=M" adds N
  // submissions of course 118 and grades the first M waiting ones.
  simulator.route("GET", "/sim/change", [&simulator](const canvas_sim::RecordedRequest& r) {
    int added = 0, graded = 0;
    std::sscanf(r.query.c_str(), "new=%d&graded=%d", &added, &graded);
    canvas_sim::Json& all = simulator.data()["submissions"]["118"];
    std::vector<long long> waiting;
    for (const canvas_sim::Json& s : all)
      if (static_cast<int>(waiting.size()) < graded && s.value("workflow_state", "") == "submitted")
        waiting.push_back(s["id"].get<long long>());
    for (long long id : waiting) simulator.gradeSubmission("118", id);
    const canvas_sim::Json anyone = all.front();
    for (int i = 0; i < added; ++i) {
      canvas_sim::Json submission = anyone;
      submission["id"] = 5000000 + simulator.requestCount() * 1000 + static_cast<std::size_t>(i);
      simulator.submit("118", submission);
    }
    return canvas_sim::Reply{};
  });
  std::string info = "host=" + simulator.authority() + "\ntoken=" + simulator.token() +
                     "\ncertificate=" + simulator.certificatePath() + "\n";
  std::printf("%s", info.c_str());
  std::fflush(stdout);
  if (infoFile) std::ofstream(infoFile) << info;
  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
