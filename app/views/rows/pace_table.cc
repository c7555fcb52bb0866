/*
 * Turns a course's waiting submissions and its log of gradings into the figures and sentences of
 * the pace report. paceTable first tallies what waits, then places the gradings on their days per
 * grader and per assignment, and last makes the rows from those tallies, so both tallies must be
 * complete before either row loop runs. clearText and dueLine word the outcome; for both, a
 * missing number of days means the work does not clear at this pace.
 */
#include "app/views/rows/pace_table.h"

#include <algorithm>
#include <map>

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

// "0, 3, 5, …" for a screen reader.
template <std::size_t N>
std::string figuresList(const std::array<int, N>& figures) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) text += (i ? ", " : "") + std::to_string(figures[i]);
  return text;
}

// The day `ago` days before `now`, as a date in the user's zone.
DateTime dayBefore(const DateTime& now, int ago) {
  return DateTime::fromUnixMicroseconds(now.unixMicroseconds() -
                                        static_cast<std::int64_t>(ago) * 24 * 3600 * 1000000);
}

}  // namespace

std::string clearText(const Pace& pace) {
  if (!pace.clearInDays) return _("not at this pace");
  if (*pace.clearInDays == 0) return _("nothing waits");
  return counted(static_cast<unsigned long>(*pace.clearInDays), "%lu day", "%lu days");
}

std::string dueLine(int dueIn, const std::optional<int>& clearIn) {
  // The count is unsigned, so a past date is negated before the cast: -2 becomes "2 days past
  // due".
  const std::string due =
      dueIn > 0 ? counted(static_cast<unsigned long>(dueIn), "due in %lu day", "due in %lu days")
      : dueIn == 0
          ? std::string(_("due today"))
          : counted(static_cast<unsigned long>(-dueIn), "%lu day past due", "%lu days past due");
  const std::string clear = clearIn
                                ? counted(static_cast<unsigned long>(*clearIn),
                                          "clear in %lu at this pace", "clear in %lu at this pace")
                                : std::string(_("not clear at this pace"));
  // Translators: when the assignment is due, then when its waiting work is clear.
  return formatted(_("%s, %s"), {due, clear});
}

PaceTable paceTable(const CourseInfo& course, const GradingActivity* activity, const DateTime& now,
                    GTimeZone* zone) {
  PaceTable table;
  // A failure is handed on only while nothing has been read. Once readUntil is set, the table is
  // built from the log as it stands and the failure is left out.
  if (activity && !activity->readUntil) table.failure = activity->failure;
  if (!activity || !activity->readUntil) return table;
  table.read = true;
  table.lowerBound = activity->lowerBound;
  const std::vector<GradeChange>& log = activity->events;
  const std::string firstDay = localText(dayBefore(now, kPaceDays - 1), "%A %e %B");
  table.firstDay = localText(dayBefore(now, kPaceDays - 1), "%e %b");
  // Slot 0 is the oldest day, kPaceDays - 1 days back, and the last slot is today.
  for (int i = 0; i < kPaceDays; ++i)
    table.days[static_cast<std::size_t>(i)] =
        localText(dayBefore(now, kPaceDays - 1 - i), "%Y-%m-%d");

  // What waits, per grader (as filed) and per assignment (filed or not).
  const FortnightDays days(now, zone);
  std::map<AssignmentId, std::size_t> waitingOf;
  std::vector<DateTime> waitingSince;
  auto count = [&](const std::vector<Submission>& submissions) {
    for (const Submission& submission : submissions) {
      ++waitingOf[submission.assignmentId];
      waitingSince.push_back(submission.submittedAt);
    }
  };
  // Both sources are needed: work filed under a grader and work without one count alike towards an
  // assignment's waiting total and the course's daily line.
  for (const auto& [grader, submissions] : course.ungradedByGrader) count(submissions);
  count(course.ungradedWithoutGrader);
  // Takes the whole log, including the changes without a grader that the tallies below skip.
  table.waitingPerDay = waitingAtEndOfDays(waitingSince, log, days);
  table.waitingDescription =
      formatted(_("Waiting at the end of each of the last 14 days, from %s: %s"),
                {firstDay, figuresList(table.waitingPerDay)});

  // Each grading placed on its day once, and counted for its grader and its assignment.
  std::map<UserId, std::array<int, kPaceDays>> perGrader;
  std::map<AssignmentId, std::array<int, kPaceDays>> perAssignment;
  std::map<AssignmentId, int> gradedRecently;
  for (const GradeChange& change : log) {
    // Skipped for the assignment as well as the grader: an assignment with nothing waiting whose
    // only gradings name no grader gets no row.
    if (!change.grader) continue;
    const int ago = days.daysAgo(change.at);
    countDay(perGrader[*change.grader], ago);
    countDay(perAssignment[change.assignmentId], ago);
    ++gradedRecently[change.assignmentId];
  }

  for (const auto& [graderId, enrollment] : course.staffById) {
    GraderPace row;
    row.graderId = graderId;
    row.name = enrollment.user ? enrollment.user->name : formatted(_("user %s"), {graderId.text()});
    // A staff member without gradings gets an array of zeros from the map, and so still a row.
    // Gradings by someone not in staffById make no grader row, but they do count for their
    // assignment.
    row.pace =
        paceOfDays(perGrader[graderId], course.ungraded(graderId).size(), days.todayOfWeek());
    row.line = paceLine(row.pace);
    for (int day : row.pace.perDay) table.mostInADay = std::max(table.mostInADay, day);
    row.description = formatted(_("Graded per day over the last 14 days, from %s: %s; %s"),
                                {firstDay, figuresList(row.pace.perDay), row.line});
    table.graders.push_back(std::move(row));
  }

  for (const auto& [name, group] : course.assignmentGroupsByName)
    for (const Assignment& assignment : group.assignments) {
      const std::size_t waiting = waitingOf[assignment.id];
      if (waiting == 0 && gradedRecently[assignment.id] == 0) continue;
      AssignmentPace row;
      row.assignmentId = assignment.id;
      row.name = assignment.name;
      row.pace = paceOfDays(perAssignment[assignment.id], waiting, days.todayOfWeek());
      row.line = paceLine(row.pace);
      if (assignment.dueAt && waiting > 0) {
        // daysAgo counts backwards from now, so the sign is turned to make a date ahead positive,
        // as dueLine expects.
        const int dueIn = -daysAgo(*assignment.dueAt, now, zone);
        row.dueLine = dueLine(dueIn, row.pace.clearInDays);
        // Clear in 12 and due in 5 is behind; clear in 5 and due in 5 is not. Past due by 2 days,
        // dueIn is -2, so waiting work is behind however soon it clears.
        row.behind = !row.pace.clearInDays || *row.pace.clearInDays > dueIn;
      }
      table.assignments.push_back(std::move(row));
    }
  return table;
}

}  // namespace gradeloom
