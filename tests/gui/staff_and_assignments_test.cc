#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/platform/platform_services.h"
#include "app/views/assignment_page.h"
#include "app/views/assignments_view.h"
#include "app/views/report_page.h"
#include "app/views/staff_page.h"
#include "app/views/staff_view.h"
#include "app/widgets/bar_chart.h"
#include "tests/support/course_fixture.h"
#include "tests/support/course_records.h"
#include "tools/canvas_sim/records.h"

namespace gradeloom {
namespace {

using testing::runUntil;
using Part = KeyedTree::Part;

class StaffAndAssignmentsTest : public testing::CourseFixture {
 protected:
  void SetUp() override {
    testing::CourseFixture::SetUp();
    startWithCourses();
    openCourse();
    coursePage_ = page();
  }

  template <typename T>
  T* top() {
    return dynamic_cast<T*>(root().navigator().top());
  }
  CourseInfo& course() { return *state().courseInfo("118"); }
  const AssignmentGrading* stored(const std::string& id) {
    return course().configFile.assignments.find(AssignmentId(id));
  }
  AssignmentPage& openAssignment(const std::string& group, const std::string& id) {
    KeyedTree& tree = coursePage_->assignments().tree();
    tree.view().expand_all();
    tree.press({group, id}, Part::row);
    if (!top<AssignmentPage>()) throw std::runtime_error("no assignment page");
    return *top<AssignmentPage>();
  }
  // The server's copy of one arrangement, as "grading/grader".
  std::string serverArrangement(const std::string& id) {
    std::string text = sim().fileContents("118", "gradeloom_config.json");
    if (text.empty()) return "none";
    canvas_sim::Json entry = canvas_sim::Json::parse(text)["assignments"][id];
    if (entry.is_null()) return "none";
    return entry["grading"].get<std::string>() + "/" +
           (entry["graderId"].is_null() ? "" : entry["graderId"].get<std::string>());
  }

  // The staff page of `staffId` after a whole listing of the waiting work.
  // Ravi Menon grades both homeworks; the second is submitted by all eight: his queue of 16.
  StaffPage* openSixteenRowQueue() {
    for (const char* assignment : {"9001", "9002"})
      state().setGrading(assignment, "118", AssignmentGrading(assignment, Grading::single, "2412"));
    for (int i = 0; i < 8; ++i)
      sim().submit("118", canvas_sim::records::submission(700300 + i, 9002, 3101 + i, "", nullptr));
    return openQueueOf("2412");
  }
  StaffPage* openQueueOf(const std::string& staffId) {
    if (!waitUntilQuietGui()) return nullptr;
    testing::await(state().getUngraded("118"));
    coursePage_->staff().openStaff(UserId(staffId));
    return top<StaffPage>();
  }
  // Presses "Hand Over…" on the page as a user does; its dialog once it is on the screen.
  HandOverDialog* openHandOver(StaffPage& staffPage) {
    if (!runUntil([&] { return staffPage.handOverButton().is_sensitive(); })) return nullptr;
    testing::clickOn(window(), staffPage.handOverButton());
    if (!runUntil(
            [&] { return staffPage.handOverDialog() && staffPage.handOverDialog()->get_mapped(); }))
      return nullptr;
    return staffPage.handOverDialog();
  }
  static bool queued(const StaffPage& page, const std::string& studentId) {
    for (const QueueRow& row : page.queue())
      if (row.studentId.text() == studentId) return true;
    return false;
  }

  SingleCoursePage* coursePage_ = nullptr;
};

TEST_F(StaffAndAssignmentsTest, AssignmentGroupsOpenByTheirArrowOnly) {
  KeyedTree& tree = coursePage_->assignments().tree();
  EXPECT_EQ(coursePage_->assignments().headingText(), "Assignment Groups (2)");
  EXPECT_EQ(tree.topKeys(), (std::vector<std::string>{"Homework", "Projects"}));
  tree.press({"Homework"}, Part::row);
  EXPECT_FALSE(tree.expanded({"Homework"})) << "a press on a group row does nothing";
  EXPECT_EQ(root().navigator().depth(), 2u);
  EXPECT_EQ(tree.rowAt({"Homework", "9001"})->text, "Binary heap") << "no arrangement yet";
}

// A group row that a press leaves alone opens and closes with Enter, through the keyboard.
TEST_F(StaffAndAssignmentsTest, EnterOpensAndClosesAnAssignmentGroup) {
  KeyedTree& tree = coursePage_->assignments().tree();
  tree.view().grab_focus();
  tree.view().set_cursor(Gtk::TreePath("0"));
  testing::typeKeys(window(), {"Return"});
  ASSERT_TRUE(runUntil([&] { return tree.expanded({"Homework"}); }));
  testing::typeKeys(window(), {"Return"});
  ASSERT_TRUE(runUntil([&] { return !tree.expanded({"Homework"}); }));
  EXPECT_EQ(root().navigator().depth(), 2u) << "no page opened";
}

// One visit of the assignment page: what is stored first, what the user does, what is stored
// and shown after.
struct Action {
  enum Kind { option, grader } kind;
  Grading grading = Grading::undefined;
  int graderIndex = 0;
};

struct PageCase {
  const char* name;
  std::optional<AssignmentGrading> before;
  int shownGraderAtOpen;
  std::vector<Action> actions;
  AssignmentGrading after;
};

class AssignmentPageTest : public StaffAndAssignmentsTest,
                           public ::testing::WithParamInterface<PageCase> {};

TEST_P(AssignmentPageTest, WritesEveryChoiceThrough) {
  const PageCase& c = GetParam();
  if (c.before) state().setGrading("9001", "118", *c.before);
  ASSERT_TRUE(waitUntilQuietGui());
  AssignmentPage& assignmentPage = openAssignment("Homework", "9001");
  EXPECT_EQ(assignmentPage.title(), "Binary heap");
  EXPECT_EQ(assignmentPage.graderEntries(),
            (std::vector<std::string>{"undefined", "Dana Whitfield", "Prof. Ada Lindqvist",
                                      "Ravi Menon"}));
  EXPECT_EQ(assignmentPage.graderIndex(), c.shownGraderAtOpen);
  for (const Action& action : c.actions) {
    if (action.kind == Action::option)
      assignmentPage.pressOption(action.grading);
    else
      assignmentPage.chooseGrader(action.graderIndex);
  }
  ASSERT_NE(stored("9001"), nullptr);
  EXPECT_EQ(stored("9001")->grading, c.after.grading);
  EXPECT_EQ(stored("9001")->graderId, c.after.graderId);
  EXPECT_EQ(assignmentPage.shownGrading(), c.after.grading);
  // The Grader control follows what is stored: empty without a grader.
  const std::map<UserId, int> entryOf = {{"2411", 1}, {"1001", 2}, {"2412", 3}};
  EXPECT_EQ(assignmentPage.graderIndex(), c.after.graderId ? entryOf.at(*c.after.graderId) : -1);
  const std::string expected =
      std::string(name(c.after.grading)) + "/" + c.after.graderId.value_or("");
  ASSERT_TRUE(runUntil([&] { return serverArrangement("9001") == expected; }))
      << serverArrangement("9001");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AssignmentPageTest,
    ::testing::Values(
        PageCase{"AutogradedStoresNoGrader",
                 std::nullopt,
                 -1,
                 {{Action::option, Grading::autograded}},
                 AssignmentGrading("9001", Grading::autograded)},
        PageCase{"ChoosingAGraderSelectsSingle",
                 AssignmentGrading("9001", Grading::autograded),
                 -1,
                 {{Action::grader, Grading::undefined, 3}},
                 AssignmentGrading("9001", Grading::single, "2412")},
        PageCase{"TheUndefinedEntryStoresSingleWithoutGrader",
                 std::nullopt,
                 -1,
                 {{Action::grader, Grading::undefined, 0}},
                 AssignmentGrading("9001", Grading::single)},
        PageCase{"BackToSingleKeepsTheGraderStoredBefore",
                 AssignmentGrading("9001", Grading::single, "2412"),
                 3,
                 {{Action::option, Grading::autograded}, {Action::option, Grading::single}},
                 AssignmentGrading("9001", Grading::single, "2412")},
        PageCase{"RePickingTheGraderAfterAnotherRow",
                 AssignmentGrading("9001", Grading::single, "2412"),
                 3,
                 {{Action::option, Grading::autograded}, {Action::grader, Grading::undefined, 3}},
                 AssignmentGrading("9001", Grading::single, "2412")},
        PageCase{"PressingTheSelectedRowChangesNothing",
                 AssignmentGrading("9001", Grading::single, "1001"),
                 2,
                 {{Action::option, Grading::single}},
                 AssignmentGrading("9001", Grading::single, "1001")},
        PageCase{"AGraderChosenHereGoesWithSingle",
                 std::nullopt,
                 -1,
                 {{Action::grader, Grading::undefined, 1},
                  {Action::option, Grading::byGroup},
                  {Action::option, Grading::single}},
                 AssignmentGrading("9001", Grading::single, "2411")}),
    [](const auto& info) { return std::string(info.param.name); });

// Switching the arrangement re-routes every submission of the assignment: its message has Undo,
// as a claim's has.
TEST_F(StaffAndAssignmentsTest, AnArrangementChangeIsUndoneFromItsMessage) {
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  ASSERT_TRUE(waitUntilQuietGui());
  AssignmentPage& assignmentPage = openAssignment("Homework", "9001");
  assignmentPage.pressOption(Grading::autograded);
  EXPECT_EQ(root().toast().text(), std::string("Binary heap: ") + label(Grading::autograded));
  ASSERT_TRUE(runUntil([&] { return serverArrangement("9001") == "autograded/"; }));
  testing::clickOn(window(), root().toast().actionButton());
  EXPECT_EQ(stored("9001")->grading, Grading::single);
  EXPECT_EQ(stored("9001")->graderId, std::optional<UserId>("2412"));
  EXPECT_EQ(assignmentPage.graderIndex(), 3);
  ASSERT_TRUE(runUntil([&] { return serverArrangement("9001") == "single/2412"; }))
      << serverArrangement("9001");
}

// The arrow keys move the selection over the choices and write nothing; Space on the choice
// reached writes it, in one upload.
TEST_F(StaffAndAssignmentsTest, ArrowKeysPassOverChoicesAndSpaceMakesOne) {
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::autograded));
  ASSERT_TRUE(waitUntilQuietGui());
  AssignmentPage& assignmentPage = openAssignment("Homework", "9001");
  const std::size_t uploadsBefore = sim().requestsTo("/upload").size();
  window().present();
  assignmentPage.optionButton(Grading::autograded).grab_focus();
  for (Grading next : {Grading::single, Grading::byStudent, Grading::byGroup}) {
    testing::typeKeys(window(), {"Down"});
    ASSERT_TRUE(runUntil([&] { return assignmentPage.optionButton(next).is_focus(); }))
        << "focus did not reach " << name(next);
    EXPECT_TRUE(assignmentPage.optionButton(next).get_active()) << "GTK selects as focus moves";
    EXPECT_EQ(stored("9001")->grading, Grading::autograded) << "passing over writes nothing";
    EXPECT_FALSE(state().hasUnsavedChanges());
  }
  testing::typeKeys(window(), {"Up"});
  ASSERT_TRUE(runUntil([&] { return assignmentPage.optionButton(Grading::byStudent).is_focus(); }));
  testing::typeKeys(window(), {"space"});
  ASSERT_TRUE(runUntil([&] { return stored("9001")->grading == Grading::byStudent; }));
  ASSERT_TRUE(runUntil([&] { return serverArrangement("9001") == "byStudent/"; }))
      << serverArrangement("9001");
  ASSERT_TRUE(waitUntilQuietGui());
  EXPECT_EQ(sim().requestsTo("/upload").size(), uploadsBefore + 1);
}

TEST_F(StaffAndAssignmentsTest, BackOnTheCoursePageTheGroupIsStillOpenWithTheNewSubtitle) {
  KeyedTree& tree = coursePage_->assignments().tree();
  AssignmentPage& assignmentPage = openAssignment("Homework", "9002");
  assignmentPage.chooseGrader(3);
  assignmentPage.backButton()->clicked();
  ASSERT_EQ(page(), coursePage_);
  EXPECT_TRUE(tree.expanded({"Homework"}));
  EXPECT_EQ(tree.rowAt({"Homework", "9002"})->text,
            std::string("Hash tables\n") + label(Grading::single) + " (Ravi Menon)");
}

// A member's page says their pace from the course's grade-change log: graded this week, per
// working day, and when their queue is clear at that pace; a log Canvas refuses gives a lower
// bound, and the line says so.
TEST_F(StaffAndAssignmentsTest, AStaffPageSaysItsMembersPace) {
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  testing::await(state().getUngraded("118"));
  // Ravi grades two team projects in Canvas.
  int graded = 0;
  for (const canvas_sim::Json& s : sim().data()["submissions"]["118"])
    if (s["assignment_id"] == 9010 && graded < 2) {
      sim().gradeSubmission("118", s["id"].get<long long>(), 2412);
      ++graded;
    }
  coursePage_->staff().openStaff("2412");
  StaffPage* staffPage = top<StaffPage>();
  ASSERT_NE(staffPage, nullptr);
  auto& line = testing::find<Gtk::Label>(*staffPage, "pace-line");
  ASSERT_TRUE(runUntil([&] { return line.get_mapped(); })) << "drawn once the log is read";
  EXPECT_EQ(staffPage->paceText().rfind("graded 2 this week, 0.4 a day; clear in ", 0), 0u)
      << staffPage->paceText();

  sim().addFault(canvas_sim::Fault::unauthorized("/api/v1/audit/grade_change"));
  staffPage->refreshButton().clicked();
  ASSERT_TRUE(runUntil([&] {
    return staffPage->paceText().find("(at least: Canvas's log of gradings could not be read)") !=
           std::string::npos;
  })) << staffPage->paceText();
  EXPECT_EQ(staffPage->paceText().rfind("graded 2 this week", 0), 0u) << staffPage->paceText();
}

TEST_F(StaffAndAssignmentsTest, StaffRowsQueuesAndTheSpeedGraderAddress) {
  // Ravi grades every homework submission; the oldest waits 8 days by the page's clock.
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  state().setStudentGrading("118", StudentGrading("3101", "2412"), "3101");
  testing::await(state().getUngraded("118"));
  ASSERT_FALSE(course().ungraded("2412").empty());
  DateTime oldest = course().ungraded("2412").front().submittedAt;
  for (const Submission& s : course().ungraded("2412")) oldest = std::min(oldest, s.submittedAt);
  root().context().now = [oldest] {
    return DateTime::fromUnixMicroseconds(oldest.unixMicroseconds() + 8 * 86400000000LL);
  };
  StaffView& staff = coursePage_->staff();
  staff.rebuild();
  EXPECT_EQ(staff.headingText(), "Course Staff (3)");
  ASSERT_EQ(staff.rows().size(), 3u);
  const StaffRow& dana = staff.rows()[0]->row();
  const StaffRow& ravi = staff.rows()[2]->row();
  EXPECT_TRUE(dana.isMe);
  EXPECT_FALSE(ravi.isMe);
  EXPECT_EQ(ravi.lines, (std::vector<std::string>{"rmenon (RM20021)", "1 assignment", "1 student",
                                                  "sections: Section 2 (only these)"}));
  ASSERT_TRUE(ravi.ungraded.has_value());
  EXPECT_EQ(ravi.ungraded->colour, AgeColour::red);
  auto& ungraded = testing::find<Gtk::Label>(*staff.rows()[2], "ungraded");
  EXPECT_TRUE(ungraded.get_style_context()->has_class("gl-age-red"));
  EXPECT_EQ(ungraded.get_accessible()->get_description(), "oldest waiting 8 days");
  // Not by colour alone: the band's icon beside the line, drawn.
  auto& ageIcon = testing::find<Gtk::Image>(*staff.rows()[2], "age-icon");
  EXPECT_EQ(staff.rows()[2]->ageIconName(), "dialog-error-symbolic");
  EXPECT_TRUE(runUntil([&] { return ageIcon.get_mapped(); }));

  std::vector<std::string> opened;
  auto previous = std::move(platform().urlLauncher);
  platform().urlLauncher = std::make_unique<testing::RecordingLauncher>(&opened);
  staff.openStaff("2412");
  StaffPage* staffPage = top<StaffPage>();
  ASSERT_NE(staffPage, nullptr);
  EXPECT_EQ(staffPage->title(), "Ravi Menon");
  EXPECT_EQ(staffPage->sectionsText(), "Sections: Section 2 (only these)");
  ASSERT_FALSE(staffPage->queue().empty());
  EXPECT_EQ(staffPage->claimed().assignments, (std::vector<std::string>{"Binary heap"}));
  EXPECT_EQ(staffPage->claimed().students, (std::vector<std::string>{"Amara Okafor"}));
  const QueueRow first = staffPage->queue().front();
  staffPage->openQueued(0);
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  platform().urlLauncher = std::move(previous);
  EXPECT_EQ(opened[0], "https://" + sim().authority() +
                           "/courses/118/gradebook/speed_grader?assignment_id=" +
                           first.assignmentId + "&student_id=" + first.studentId);

  // Oldest first by default, each row saying how long it has waited; "As listed" keeps the
  // listing's order, and the choice is remembered for the next page.
  ASSERT_TRUE(staffPage->oldestFirst());
  EXPECT_EQ(first.submittedAt, oldest);
  std::vector<QueueRow> listed = queueRows(course(), "2412");
  ASSERT_GT(listed.size(), 1u);
  auto& queueList = testing::find<Gtk::ListBox>(*staffPage, "grading-queue");
  auto* firstBox = dynamic_cast<Gtk::Box*>(queueList.get_row_at_index(0)->get_child());
  ASSERT_NE(firstBox, nullptr);
  auto* firstLabel = dynamic_cast<Gtk::Label*>(firstBox->get_children().back());
  ASSERT_NE(firstLabel, nullptr);
  EXPECT_NE(firstLabel->get_text().find("\nwaiting 8 days"), std::string::npos)
      << firstLabel->get_text();
  // The whole name (a long one is cut in the row), then the time in the user's zone.
  const std::string tooltip = firstLabel->get_tooltip_text();
  EXPECT_EQ(tooltip.find(staffPage->queue().front().student + "\nSubmitted "), 0u) << tooltip;
  testing::clickOn(window(), testing::find<Gtk::RadioButton>(*staffPage, "queue-as-listed"));
  ASSERT_TRUE(runUntil([&] { return !staffPage->oldestFirst(); }));
  EXPECT_EQ(staffPage->queue(), listed);
  ASSERT_TRUE(runUntil([&] {
    return testing::await(keyValueStore().getString(StaffPage::kOrderKey)) ==
           std::optional<std::string>("listed");
  }));
}

// An anonymously graded assignment: no row, name or accessible name says whose work it is, and a
// row pressed where it is drawn opens the grading page by Canvas's anonymous id.
TEST_F(StaffAndAssignmentsTest, AnAnonymousAssignmentsQueueNamesNobody) {
  sim().anonymize("118", 9001);
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  testing::await(state().populateCourse("118"));
  testing::await(state().getUngraded("118"));
  ASSERT_TRUE(course().assignment("9001")->anonymizeStudents);
  std::vector<std::string> opened;
  auto previous = std::move(platform().urlLauncher);
  platform().urlLauncher = std::make_unique<testing::RecordingLauncher>(&opened);
  coursePage_->staff().openStaff("2412");
  StaffPage* staffPage = top<StaffPage>();
  ASSERT_NE(staffPage, nullptr);
  ASSERT_TRUE(runUntil([&] { return staffPage->queue().size() == 8u; }));
  auto& queueList = testing::find<Gtk::ListBox>(*staffPage, "grading-queue");
  const std::vector<std::string> students = {"Amara", "Liam",  "Sofia",  "Noah",
                                             "Mei",   "Lucas", "Hannah", "Omar"};
  for (int i = 0; i < 8; ++i) {
    Gtk::ListBoxRow* row = queueList.get_row_at_index(i);
    auto* box = dynamic_cast<Gtk::Box*>(row->get_child());
    const std::string text = dynamic_cast<Gtk::Label*>(box->get_children().back())->get_text();
    EXPECT_EQ(text.rfind("Anonymous submission ", 0), 0u) << text;
    for (const std::string& name : students) {
      EXPECT_EQ(text.find(name), std::string::npos) << text;
      EXPECT_EQ(std::string(row->get_accessible()->get_name()).find(name), std::string::npos);
    }
  }
  // The second row's text (the first holds the assignment's heading and its button).
  auto* second = dynamic_cast<Gtk::Box*>(queueList.get_row_at_index(1)->get_child());
  Gtk::Widget& text = *second->get_children().back();
  ASSERT_TRUE(runUntil([&] { return text.get_mapped(); }));
  testing::drainMainLoop(std::chrono::milliseconds(200));
  testing::clickOn(window(), text);
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  platform().urlLauncher = std::move(previous);
  EXPECT_EQ(opened[0].find("student_id"), std::string::npos) << opened[0];
  EXPECT_NE(opened[0].find("/courses/118/gradebook/speed_grader?assignment_id=9001&anonymous_id="),
            std::string::npos)
      << opened[0];
}

std::string pdfText(const std::string& path) {
  std::string command = "pdftotext -layout '" + path + "' -";
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  pclose(pipe);
  return text;
}

// The whole line of `text` holding `what`, searched from `from`.
std::string lineWith(const std::string& text, const std::string& what, std::size_t from) {
  const std::size_t at = text.find(what, from == std::string::npos ? 0 : from);
  if (at == std::string::npos) return {};
  const std::size_t start = text.rfind('\n', at);
  const std::size_t end = text.find('\n', at);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end == std::string::npos ? std::string::npos : end - start - 1);
}

int pdfPages(const std::string& path) {
  std::string command = "pdfinfo '" + path + "' | sed -n 's/^Pages: *//p'";
  FILE* pipe = popen(command.c_str(), "r");
  int pages = 0;
  if (pipe && fscanf(pipe, "%d", &pages) != 1) pages = 0;
  if (pipe) pclose(pipe);
  return pages;
}

// The report's pace under the default, dark and high-contrast themes: each grader's gradings
// per day are bars drawn in the theme's chart colour where the figures say, told to a screen
// reader, and printed in the PDF's table.
struct PaceTheme {
  const char* name;
  const char* theme;
  bool preferDark;
};

class PaceChartTest : public StaffAndAssignmentsTest,
                      public ::testing::WithParamInterface<PaceTheme> {
 protected:
  void TearDown() override {
    testing::useTheme("Adwaita", false);
    StaffAndAssignmentsTest::TearDown();
  }
};

TEST_P(PaceChartTest, TheGradersBarsAreDrawnWhereTheFiguresSay) {
  testing::useTheme(GetParam().theme, GetParam().preferDark);
  // Ravi grades two team projects today.
  int graded = 0;
  for (const canvas_sim::Json& s : sim().data()["submissions"]["118"])
    if (s["assignment_id"] == 9010 && graded < 2) {
      sim().gradeSubmission("118", s["id"].get<long long>(), 2412);
      ++graded;
    }
  coursePage_->staff().reportButton().clicked();
  ReportPage* report = top<ReportPage>();
  ASSERT_NE(report, nullptr);
  ASSERT_TRUE(runUntil([&] { return report->pace().table().read; }));
  Gtk::Widget* paceButton = report->sectionSwitch().get_children().at(1);
  // (From elsewhere: a move to where the pointer already is waits for a motion that never comes.)
  testing::movePointerTo(window(), 2, 2);
  testing::clickOn(window(), *paceButton);
  const std::vector<GraderPace>& graders = report->pace().table().graders;
  const auto ravi = std::find_if(graders.begin(), graders.end(),
                                 [](const GraderPace& g) { return g.graderId == "2412"; });
  ASSERT_NE(ravi, graders.end());
  BarChart& chart = report->pace().graderChart(static_cast<std::size_t>(ravi - graders.begin()));
  ASSERT_TRUE(runUntil([&] { return chart.get_mapped(); })) << "the Pace page is shown";
  ASSERT_EQ(chart.values().back(), 2) << "today's";
  ASSERT_TRUE(waitUntilQuietGui());

  const Glib::RefPtr<Gtk::StyleContext> style = chart.get_style_context();
  const Gdk::RGBA colour = style->get_color(style->get_state());
  int originX = 0, originY = 0;
  chart.translate_coordinates(window(), 0, 0, originX, originY);
  // The colour the screen shows at a point of the chart.
  auto shownAt = [&](double x, double y) {
    Glib::RefPtr<Gdk::Pixbuf> screen = testing::onScreen(window());
    const guint8* p =
        screen->get_pixels() +
        static_cast<std::ptrdiff_t>(originY + static_cast<int>(y)) * screen->get_rowstride() +
        static_cast<std::ptrdiff_t>(originX + static_cast<int>(x)) * screen->get_n_channels();
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto isBarColour = [&](const std::array<int, 3>& shown) {
    const double want[] = {colour.get_red(), colour.get_green(), colour.get_blue()};
    for (int c = 0; c < 3; ++c)
      if (std::abs(shown[static_cast<std::size_t>(c)] - want[c] * 255) > 3) return false;
    return true;
  };
  const BarArea today = chart.barArea(kPaceDays - 1);
  ASSERT_GT(today.height, 4) << "the highest bar of the course is Ravi's";
  EXPECT_TRUE(isBarColour(shownAt(today.x + today.width / 2, today.y + today.height / 2)))
      << "today's bar under " << GetParam().name;
  const BarArea before = chart.barArea(0);
  EXPECT_FALSE(isBarColour(shownAt(before.x + before.width / 2, chart.get_allocated_height() / 2)))
      << "no bar where nothing was graded";
  // A graphic's parts stand at 3:1 against what is behind them.
  auto luminance = [](const std::array<int, 3>& c) {
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (std::size_t i = 0; i < 3; ++i) {
      const double s = c[i] / 255.0;
      sum += weights[i] * (s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  const double bar = luminance(shownAt(today.x + today.width / 2, today.y + today.height / 2));
  const double behind = luminance(shownAt(before.x + before.width / 2, 1));
  EXPECT_GE((std::max(bar, behind) + 0.05) / (std::min(bar, behind) + 0.05), 3.0)
      << "the bars stand out of the page under " << GetParam().name;

  const std::string description = chart.get_accessible()->get_description();
  EXPECT_NE(description.find(": 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2; graded 2 this week"),
            std::string::npos)
      << description;
  EXPECT_EQ(chart.get_accessible()->get_name(), "Graded per day: Ravi Menon");

  std::optional<std::string> path = testing::await(report->saveFile());
  ASSERT_TRUE(path.has_value());
  const std::string text = pdfText(*path);
  const std::size_t table = text.find("Per grader");
  ASSERT_NE(table, std::string::npos) << text;
  const std::string ravisRow = lineWith(text, "Ravi Menon", table);
  EXPECT_NE(ravisRow.find(" 2 "), std::string::npos) << ravisRow;
  EXPECT_NE(ravisRow.find("0.4"), std::string::npos) << ravisRow;
}

INSTANTIATE_TEST_SUITE_P(Themes, PaceChartTest,
                         ::testing::Values(PaceTheme{"Default", "Adwaita", false},
                                           PaceTheme{"Dark", "Adwaita", true},
                                           PaceTheme{"HighContrast", "HighContrast", false}),
                         [](const ::testing::TestParamInfo<PaceTheme>& info) {
                           return std::string(info.param.name);
                         });

TEST(BarAreas, StandOnTheBaseLineScaledToTheHighest) {
  const std::vector<BarArea> bars = barAreas({0, 2, 4}, 30, 21);
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0].height, 0);
  EXPECT_EQ(bars[1].height, 10);
  EXPECT_EQ(bars[2].height, 20) << "the highest reaches the top, above the line";
  EXPECT_EQ(bars[2].y, 0);
  EXPECT_LT(bars[0].x + bars[0].width, bars[1].x) << "a gap between bars";
  EXPECT_EQ(barAreas({0, 2, 4}, 30, 21, 8)[2].height, 10) << "on a shared scale";
  EXPECT_TRUE(barAreas({}, 30, 21).empty());
}

// Gradings that cannot be read at all (neither the log nor the graded submissions) are said on
// the pace, which does not say it is still reading; Reload tries again.
TEST_F(StaffAndAssignmentsTest, TheReportSaysWhenTheGradingsCannotBeRead) {
  sim().addFault(canvas_sim::Fault::unauthorized("/api/v1/audit/grade_change"));
  sim().addFault(canvas_sim::Fault::unauthorized("/api/v1/courses/118/students/submissions"));
  coursePage_->staff().reportButton().clicked();
  ReportPage* report = top<ReportPage>();
  ASSERT_NE(report, nullptr);
  testing::movePointerTo(window(), 2, 2);
  testing::clickOn(window(), *report->sectionSwitch().get_children().at(1));
  ASSERT_TRUE(runUntil([&] { return report->pace().table().failure.has_value(); }));
  EXPECT_FALSE(report->pace().table().read);
  Gtk::Label& status = testing::find<Gtk::Label>(report->pace(), "pace-status");
  auto said = [&](const std::string& start) {
    return status.get_mapped() && status.get_text().rfind(start, 0) == 0;
  };
  EXPECT_TRUE(said("The course's gradings could not be read ("));
  EXPECT_FALSE(said("Reading the course's gradings"));

  sim().clearFaults();
  report->reloadButton().clicked();
  ASSERT_TRUE(runUntil([&] { return report->pace().table().read; }));
  EXPECT_FALSE(report->pace().table().failure);
  EXPECT_FALSE(said("The course's gradings could not be read"));
}

TEST_F(StaffAndAssignmentsTest, TheReportIsSavedAsTextThatReadsBack) {
  coursePage_->staff().reportButton().clicked();
  ReportPage* report = top<ReportPage>();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->title(), "Grader Report");
  EXPECT_TRUE(runUntil([&] { return report->saveButton().has_focus(); })) << "the first control";
  EXPECT_EQ(report->report().heading, "Report for Course Data Structures (Fall)");

  std::optional<std::string> path = testing::await(report->saveFile());
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, documentsDir() + "/foo.pdf");
  std::string text = pdfText(*path);
  std::size_t heading = text.find("Report for Course Data Structures (Fall)");
  std::size_t dana = text.find("Dana Whitfield");
  std::size_t ada = text.find("Prof. Ada Lindqvist");
  std::size_t ravi = text.find("Ravi Menon");
  ASSERT_NE(ravi, std::string::npos) << text;
  EXPECT_TRUE(heading < dana && dana < ada && ada < ravi) << text;
  // The workload table follows as a table: when and by whom, its headings on one line, a
  // grader's figures on theirs, and nothing in the cells where nothing is held or waits.
  const std::size_t workload = text.find("Workload");
  ASSERT_NE(workload, std::string::npos) << text;
  EXPECT_LT(ravi, workload);
  EXPECT_NE(text.find("Generated ", workload), std::string::npos) << text;
  EXPECT_NE(text.find(" by Dana Whitfield", workload), std::string::npos) << text;
  const std::string headings = lineWith(text, "Grader", workload);
  for (const char* heading : {"Claimed", "Binary heap", "Hash tables", "Team project", "Total"})
    EXPECT_NE(headings.find(heading), std::string::npos) << heading << " in " << headings;
  const std::string ravisRow = lineWith(text, "Ravi Menon", workload);
  EXPECT_NE(ravisRow.find("0 students"), std::string::npos) << ravisRow;
  EXPECT_EQ(ravisRow.find("waiting of 0"), std::string::npos) << ravisRow;
  EXPECT_TRUE(root().toast().showing());
  EXPECT_EQ(root().toast().text(), "Report saved");
  EXPECT_EQ(root().toast().detailOf("Report saved"), *path);

  // A second export replaces the first: one file, the later content; a long staff list
  // continues on a second page, and a staff member without a user record is an empty line.
  for (int i = 0; i < 80; ++i) {
    const std::string id = "9" + std::to_string(i);
    course().staffById.set(
        UserId(id), testing::person(id, "Extra Grader " + std::to_string(i), "TaEnrollment"));
  }
  course().staffById.find("1001")->user.reset();
  state().notifyListeners();
  ASSERT_TRUE(testing::await(report->saveFile()).has_value());
  text = pdfText(*path);
  EXPECT_EQ(text.find("Prof. Ada Lindqvist"), std::string::npos);
  EXPECT_NE(text.find("Extra Grader 79"), std::string::npos);
  EXPECT_GE(pdfPages(*path), 2);
  GDir* dir = g_dir_open(documentsDir().c_str(), 0, nullptr);
  std::vector<std::string> files;
  while (const char* name = g_dir_read_name(dir)) files.push_back(name);
  g_dir_close(dir);
  EXPECT_EQ(files, (std::vector<std::string>{"foo.pdf"}));
}

// The report stays usable while the course loads again behind it (no cover), and shows the
// new names once it has loaded.
TEST_F(StaffAndAssignmentsTest, ReloadLoadsTheCourseAgainBehindTheReport) {
  coursePage_->staff().reportButton().clicked();
  ReportPage* report = top<ReportPage>();
  ASSERT_NE(report, nullptr);
  sim().data()["enrollments"]["118"][9]["user"]["name"] = "Ada Lindqvist-Berg";
  sim().addFault(canvas_sim::Fault::delay("/api/v1/courses/118/groups", 200));
  report->reloadButton().clicked();
  EXPECT_FALSE(root().progress().isOpen());
  EXPECT_TRUE(report->is_sensitive());
  EXPECT_FALSE(report->reloadButton().is_sensitive()) << "one load at a time";
  ASSERT_TRUE(runUntil([&] { return report->reloadButton().is_sensitive(); }));
  EXPECT_EQ(top<ReportPage>(), report) << "the report stays open";
  EXPECT_EQ(report->report().lines,
            (std::vector<std::string>{"Dana Whitfield", "Ada Lindqvist-Berg", "Ravi Menon"}));
}

TEST_F(StaffAndAssignmentsTest, AFailedSaveSaysSoAndThePageStaysUsable) {
  // A file where the documents folder should be: nothing can be written below it.
  ASSERT_TRUE(g_file_set_contents(documentsDir().c_str(), "not a folder", -1, nullptr));
  coursePage_->staff().reportButton().clicked();
  ReportPage* report = top<ReportPage>();
  ASSERT_NE(report, nullptr);
  EXPECT_FALSE(testing::await(report->saveFile()).has_value());
  EXPECT_TRUE(root().toast().showing());
  EXPECT_EQ(root().toast().text().rfind("The report could not be saved: ", 0), 0u)
      << root().toast().text();
  EXPECT_TRUE(g_file_test(documentsDir().c_str(), G_FILE_TEST_IS_REGULAR)) << "left as it was";
  report->backButton()->clicked();
  EXPECT_EQ(page(), coursePage_);
}

}  // namespace
}  // namespace gradeloom

namespace gradeloom {
namespace {

// Graded in the browser: the staff page's refresh button (drawn in its title bar, pressed where
// it is) and Ctrl+R take it out of the queue, asking Canvas only for what changed.
TEST_F(StaffAndAssignmentsTest, TheQueueRefreshesByItsButtonAndCtrlR) {
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  StaffPage* staffPage = openQueueOf("2412");
  ASSERT_NE(staffPage, nullptr);
  ASSERT_EQ(staffPage->queue().size(), 8u);
  auto waiting = [&](const std::string& studentId) { return queued(*staffPage, studentId); };
  ASSERT_TRUE(runUntil([&] { return staffPage->refreshButton().get_mapped(); }));
  testing::drainMainLoop(std::chrono::milliseconds(300));

  sim().gradeSubmission("118", 700201);  // 3101's
  sim().clearRequests();
  testing::clickOn(window(), staffPage->refreshButton());
  ASSERT_TRUE(runUntil([&] { return !waiting("3101"); }));
  EXPECT_EQ(sim().requestsTo("/api/v1/courses/118/students/submissions").size(), 2u);

  sim().gradeSubmission("118", 700203);  // 3102's
  ASSERT_TRUE(runUntil([&] { return staffPage->refreshButton().is_sensitive(); }));
  testing::typeKeys(window(), {"ctrl+r"});
  ASSERT_TRUE(runUntil([&] { return !waiting("3102"); }));
  EXPECT_EQ(staffPage->queue().size(), 6u);
}

// The queue is grouped by assignment: a heading each with its count and oldest wait, in the
// order the sort switch gives, and a button that opens the assignment's grading page at its
// first waiting student.
TEST_F(StaffAndAssignmentsTest, TheQueueIsGroupedByAssignment) {
  for (const char* assignment : {"9001", "9002"})
    state().setGrading(assignment, "118", AssignmentGrading(assignment, Grading::single, "2412"));
  const std::pair<long long, const char*> older[] = {{3103, "2026-11-20T10:00:00Z"},
                                                     {3105, "2026-11-25T10:00:00Z"},
                                                     {3107, "2026-11-22T10:00:00Z"}};
  // Submitted before the homework of the other assignment (submit() would date them now).
  for (std::size_t i = 0; i < 3; ++i)
    sim().data()["submissions"]["118"].push_back(canvas_sim::records::submission(
        700400 + static_cast<long long>(i), 9002, older[i].first, older[i].second, nullptr));
  root().context().now = [] { return *DateTime::parseIso8601("2026-12-10T00:00:00Z"); };
  std::vector<std::string> opened;
  auto previous = std::move(platform().urlLauncher);
  platform().urlLauncher = std::make_unique<testing::RecordingLauncher>(&opened);
  StaffPage* staffPage = openQueueOf("2412");
  ASSERT_NE(staffPage, nullptr);
  ASSERT_TRUE(runUntil([&] { return staffPage->queue().size() == 11u; }));
  auto texts = [&] {
    std::vector<std::string> out;
    for (const QueueHeading& heading : staffPage->headings())
      out.push_back(headingText(heading, root().context().now()));
    return out;
  };
  ASSERT_TRUE(staffPage->oldestFirst());
  EXPECT_EQ(texts(), (std::vector<std::string>{"Hash tables \u2014 3 waiting, oldest 19 days",
                                               "Binary heap \u2014 8 waiting, oldest 8 days"}));
  std::vector<std::string> order;
  for (std::size_t i = 0; i < 4; ++i)
    order.push_back(staffPage->queue()[i].assignmentId + "/" + staffPage->queue()[i].studentId);
  EXPECT_EQ(order, (std::vector<std::string>{"9002/3103", "9002/3107", "9002/3105", "9001/3101"}))
      << "each assignment's rows together, oldest first";

  // What a screen reader finds under the queue: each heading by its text, with its button.
  std::vector<std::string> headingsFound;
  std::size_t buttonsFound = 0;
  std::function<void(const Glib::RefPtr<Atk::Object>&)> walk =
      [&](const Glib::RefPtr<Atk::Object>& object) {
        if (object->get_role() == Atk::ROLE_HEADING) headingsFound.push_back(object->get_name());
        if (object->get_role() == Atk::ROLE_PUSH_BUTTON &&
            object->get_name() == "Open in SpeedGrader")
          ++buttonsFound;
        for (int i = 0; i < object->get_n_accessible_children(); ++i)
          walk(object->get_accessible_child(i));
      };
  walk(testing::find<Gtk::ListBox>(*staffPage, "grading-queue").get_accessible());
  EXPECT_EQ(headingsFound, texts());
  EXPECT_EQ(buttonsFound, 2u);

  // The heading's button, pressed where it is drawn.
  Gtk::Button* open = staffPage->headingButton(1);
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(runUntil([&] { return open->get_mapped(); }));
  testing::drainMainLoop(std::chrono::milliseconds(200));
  testing::onScreen(window())->save("/tmp/gradeloom-queue-headings.png", "png");
  testing::clickOn(window(), *open);
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  platform().urlLauncher = std::move(previous);
  EXPECT_EQ(opened[0],
            "https://" + sim().authority() +
                "/courses/118/gradebook/speed_grader?assignment_id=9001&student_id=3101");

  // As listed: the headings in the listing's order.
  staffPage->setOldestFirst(false);
  ASSERT_TRUE(runUntil([&] { return staffPage->headings().front().assignmentId == "9001"; }));
  EXPECT_EQ(staffPage->headings()[1].firstRow, 8u);
}

// "Hand Over…": a member's claims go to the colleagues ticked, evened out over what they hold,
// after a confirmation naming the member and the count; one upload, and Undo puts back every
// entry that still has the hand-over's value.
TEST_F(StaffAndAssignmentsTest, HandOverInOneUploadAndUndo) {
  for (const char* id : {"3102", "3104", "3106", "3108"})
    state().setStudentGrading("118", StudentGrading(id, "2412"), id);
  state().setStudentGrading("118", StudentGrading("3101", testing::kMe), "3101");
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  StaffPage* staffPage = openQueueOf("2412");
  ASSERT_NE(staffPage, nullptr);
  HandOverDialog* opened = openHandOver(*staffPage);
  ASSERT_NE(opened, nullptr);
  HandOverDialog& dialog = *opened;
  EXPECT_TRUE(dialog.staffCheck(testing::kMe).get_active()) << "a TA";
  EXPECT_FALSE(dialog.staffCheck("1001").get_active()) << "a teacher only when ticked";
  EXPECT_THROW(dialog.staffCheck("2412"), std::out_of_range) << "not to themself";
  testing::clickOn(dialog, dialog.staffCheck("1001"));
  ASSERT_TRUE(runUntil([&] { return dialog.plan().shares.size() == 2u; }));
  // Dana holds one student already: 3 and 2 afterwards.
  EXPECT_EQ(dialog.plan().shares[0].now, (Holdings{1, 0, 0}));
  EXPECT_EQ(dialog.plan().shares[0].after, (Holdings{3, 0, 1}));
  EXPECT_EQ(dialog.plan().shares[1].after, (Holdings{2, 0, 0}));
  EXPECT_EQ(dialog.summaryText(), "4 students and 1 assignment go; Ravi Menon keeps nothing.");
  testing::drainMainLoop(std::chrono::milliseconds(200));
  testing::onScreen(dialog)->save("/tmp/gradeloom-hand-over.png", "png");

  ASSERT_TRUE(waitUntilQuietGui());
  const std::size_t uploadsBefore = sim().requestsTo("/upload").size();
  testing::clickOn(dialog, *dialog.get_widget_for_response(Gtk::RESPONSE_ACCEPT));
  ASSERT_TRUE(runUntil([&] { return dialog.confirmation() != nullptr; }));
  Gtk::MessageDialog& question = *dialog.confirmation();
  EXPECT_EQ(question.property_text().get_value(),
            "Hand over 4 students and 1 assignment of Ravi Menon?")
      << "counted as the preview counts";
  ASSERT_TRUE(runUntil([&] { return question.get_mapped(); }));
  // Enter changes nothing; the verb is marked as taking a colleague's claims.
  Gtk::Widget* handOver = question.get_widget_for_response(Gtk::RESPONSE_ACCEPT);
  EXPECT_TRUE(handOver->get_style_context()->has_class("destructive-action"));
  EXPECT_TRUE(question.get_widget_for_response(Gtk::RESPONSE_CANCEL)->has_default());
  testing::clickOn(question, *question.get_widget_for_response(Gtk::RESPONSE_ACCEPT));
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108") == "1001"; }));
  ASSERT_TRUE(waitUntilQuietGui());
  EXPECT_EQ(sim().requestsTo("/upload").size(), uploadsBefore + 1) << "one upload";
  EXPECT_EQ(serverGrader("students", "3102"), testing::kMe);
  EXPECT_EQ(serverGrader("students", "3106"), "1001");
  EXPECT_EQ(serverArrangement("9001"), "single/2411");
  EXPECT_EQ(root().toast().text(),
            "Handed over 4 students and 1 assignment of Ravi Menon to 2 staff");
  EXPECT_FALSE(staffPage->handOverButton().is_sensitive()) << "Ravi holds nothing now";

  // Changed in between: stays as it is now.
  state().setStudentGrading("118", StudentGrading("3104", std::nullopt), "3104");
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3104").empty(); }));
  ASSERT_TRUE(waitUntilQuietGui());
  root().toast().actionButton().clicked();
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108") == "2412"; }));
  for (const char* id : {"3102", "3106"}) EXPECT_EQ(serverGrader("students", id), "2412") << id;
  EXPECT_EQ(serverGrader("students", "3104"), "");
  EXPECT_EQ(serverArrangement("9001"), "single/2412");
  EXPECT_EQ(root().toast().text(), "4 of 5 put back; the others were changed since.");
}

// A moderated assignment graded by student that lets one grader take part: the colleague who
// holds students already takes them all, and the dialog says who was left out.
TEST_F(StaffAndAssignmentsTest, HandOverKeepsAModeratedAssignmentWithinItsGraders) {
  for (Json& group : sim().data()["assignment_groups"]["118"])
    for (Json& assignment : group["assignments"])
      if (assignment["id"] == 9001) {
        assignment["moderated_grading"] = true;
        assignment["grader_count"] = 1;
      }
  for (const char* id : {"3102", "3104"})
    state().setStudentGrading("118", StudentGrading(id, "2412"), id);
  state().setStudentGrading("118", StudentGrading("3101", testing::kMe), "3101");
  StaffPage* staffPage = openQueueOf("2412");
  ASSERT_NE(staffPage, nullptr);
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::byStudent));
  HandOverDialog* opened = openHandOver(*staffPage);
  ASSERT_NE(opened, nullptr);
  HandOverDialog& dialog = *opened;
  testing::clickOn(dialog, dialog.staffCheck("1001"));
  ASSERT_TRUE(runUntil([&] { return dialog.plan().shares.size() == 2u; }));
  EXPECT_EQ(dialog.plan().shares[0].after.students, 3) << "Dana holds one and takes both";
  EXPECT_EQ(dialog.plan().shares[1].after.students, 0);
  EXPECT_EQ(dialog.summaryText(),
            "2 students go; Binary heap is moderated: Canvas lets 1 grader take part; left out: "
            "Prof. Ada Lindqvist.");
  testing::drainMainLoop(std::chrono::milliseconds(200));
  EXPECT_TRUE(testing::paintedOnScreen(dialog));
}

// A change that comes while the question is open stands: only what still holds what it held
// when asked is handed over, and the message says so.
TEST_F(StaffAndAssignmentsTest, HandOverLeavesWhatChangedWhileItAsked) {
  for (const char* id : {"3102", "3104", "3106"})
    state().setStudentGrading("118", StudentGrading(id, "2412"), id);
  StaffPage* staffPage = openQueueOf("2412");
  ASSERT_NE(staffPage, nullptr);
  HandOverDialog* opened = openHandOver(*staffPage);
  ASSERT_NE(opened, nullptr);
  HandOverDialog& dialog = *opened;
  ASSERT_TRUE(waitUntilQuietGui());
  testing::clickOn(dialog, *dialog.get_widget_for_response(Gtk::RESPONSE_ACCEPT));
  ASSERT_TRUE(runUntil([&] { return dialog.confirmation() != nullptr; }));
  Gtk::MessageDialog& question = *dialog.confirmation();
  ASSERT_TRUE(runUntil([&] { return question.get_mapped(); }));
  state().setStudentGrading("118", StudentGrading("3104", "1001"), "3104");
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3104") == "1001"; }));
  ASSERT_TRUE(waitUntilQuietGui());
  testing::clickOn(question, *question.get_widget_for_response(Gtk::RESPONSE_ACCEPT));
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3106") == testing::kMe; }));
  ASSERT_TRUE(waitUntilQuietGui());
  EXPECT_EQ(serverGrader("students", "3102"), testing::kMe);
  EXPECT_EQ(serverGrader("students", "3104"), "1001") << "changed meanwhile: stands";
  EXPECT_EQ(root().toast().text(),
            "Handed over 2 of 3 claims of Ravi Menon to 1 staff; the others were changed "
            "meanwhile and stay as they are");
}

// Very long names (a student's, a section's) are cut with an ellipsis in the queue, the claimed
// items and the section choice, whole in their tooltips: the window keeps its size.
TEST_F(StaffAndAssignmentsTest, VeryLongNamesAreCutRatherThanWideningTheWindow) {
  const std::string longName =
      "Maximiliana Alexandra Konstantina Wolfeschlegelsteinhausen"
      "bergerdorff-Montgomery-Featherstonehaugh de la Cruz y Villanueva";
  const std::string longSection =
      "Section 2: Tuesday and Thursday evening laboratory for the "
      "students of the continuing education programme (remote)";
  for (Json& enrollment : sim().data()["enrollments"]["118"])
    if (enrollment["user_id"] == 3101) enrollment["user"]["name"] = longName;
  for (Json& section : sim().data()["sections"]["118"])
    if (section["id"] == 141) section["name"] = longSection;
  const int width = window().get_width();
  testing::await(state().populateCourse("118"));
  auto& choice = testing::find<Gtk::ComboBoxText>(*coursePage_, "students-section");
  choice.set_active(2);
  ASSERT_TRUE(
      runUntil([&] { return choice.get_tooltip_text().find("evening") != Glib::ustring::npos; }));
  testing::drainMainLoop(std::chrono::milliseconds(200));
  testing::onScreen(window())->save("/tmp/gradeloom-long-section.png", "png");
  EXPECT_EQ(window().get_width(), width) << "the course page fits the window as it was";

  state().setStudentGrading("118", StudentGrading("3101", "2412"), "3101");
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  StaffPage* staffPage = openQueueOf("2412");
  ASSERT_NE(staffPage, nullptr);
  ASSERT_TRUE(runUntil([&] { return staffPage->queue().size() == 8u; }));
  auto& queueList = testing::find<Gtk::ListBox>(*staffPage, "grading-queue");
  Gtk::Label* longRow = nullptr;
  for (int i = 0; i < 8; ++i) {
    auto* box = dynamic_cast<Gtk::Box*>(queueList.get_row_at_index(i)->get_child());
    auto* label = dynamic_cast<Gtk::Label*>(box->get_children().back());
    if (label->get_text().find(longName) == 0) longRow = label;
  }
  ASSERT_NE(longRow, nullptr);
  ASSERT_TRUE(runUntil([&] { return longRow->get_mapped(); }));
  testing::drainMainLoop(std::chrono::milliseconds(200));
  EXPECT_TRUE(longRow->get_layout()->is_ellipsized()) << "cut on the screen";
  EXPECT_EQ(longRow->get_tooltip_text().find(longName), 0u) << "whole on hover";
  EXPECT_EQ(window().get_width(), width) << "the staff page fits the window as it was";
  testing::onScreen(window())->save("/tmp/gradeloom-long-names.png", "png");
}

// The desktop's file chooser for a save, once it is shown (GTK's own dialog when no portal runs;
// made by GTK, so known by its C type).
Gtk::Window* openChooser() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels())
    if (GTK_IS_FILE_CHOOSER_DIALOG(window->gobj()) && window->get_mapped()) return window;
  return nullptr;
}
std::string chosenName(Gtk::Window& chooser) {
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser.gobj()));
  std::string text = name ? name : "";
  g_free(name);
  return text;
}
Gtk::Widget& chooserButton(Gtk::Window& chooser, int response) {
  return *Glib::wrap(gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser.gobj()), response));
}

// Splits CRLF-ended CSV lines into fields (no quoted line breaks in these).
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = start; i < end; ++i) {
      const char c = text[i];
      if (c == '"' && quoted && i + 1 < end && text[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(std::move(fields));
  }
  return rows;
}

// Squeezed into a small place and scrolled to its far corner, the workload table keeps its
// heading row and grader column in view, each over or beside its own cells.
void expectHeadingsStayInView(ReportPage& report) {
  FrozenTable& table = report.workloadTable();
  Gtk::Window& window = *dynamic_cast<Gtk::Window*>(report.get_toplevel());
  report.namesFrame().set_size_request(-1, report.get_allocated_height() - 300);
  table.set_margin_end(std::max(0, table.get_allocated_width() - 340));
  ASSERT_TRUE(testing::runUntil([&] {
    return table.horizontalScrollbar().get_mapped() && table.verticalScrollbar().get_mapped();
  })) << "both scrollbars drawn";
  auto across = table.body().get_hadjustment(), down = table.body().get_vadjustment();
  across->set_value(across->get_upper());
  down->set_value(down->get_upper());
  testing::drainMainLoop(std::chrono::milliseconds(200));
  const int lastRow = static_cast<int>(report.workload().rows.size());
  const int lastColumn = static_cast<int>(report.workload().columns.size()) + 2;
  // Where a cell is drawn in the window, and whether all of it is inside the table's place.
  auto place = [&](int row, int column) {
    Gtk::Label& label = *table.cellLabel(row, column);
    int x = 0, y = 0;
    label.translate_coordinates(window, 0, 0, x, y);
    return Gdk::Rectangle(x, y, label.get_allocated_width(), label.get_allocated_height());
  };
  int tableX = 0, tableY = 0;
  table.translate_coordinates(window, 0, 0, tableX, tableY);
  const Gdk::Rectangle shown(tableX, tableY, table.get_allocated_width(),
                             table.get_allocated_height());
  auto inView = [&](const Gdk::Rectangle& cell) {
    return cell.get_width() > 0 && cell.get_x() >= shown.get_x() &&
           cell.get_x() + cell.get_width() <= shown.get_x() + shown.get_width() &&
           cell.get_y() >= shown.get_y() &&
           cell.get_y() + cell.get_height() <= shown.get_y() + shown.get_height();
  };
  EXPECT_GT(across->get_value(), 0) << "scrolled sideways";
  EXPECT_GT(down->get_value(), 0) << "scrolled down";
  EXPECT_TRUE(inView(place(0, 0))) << "the corner";
  EXPECT_TRUE(inView(place(0, lastColumn))) << "the last heading";
  EXPECT_TRUE(inView(place(lastRow, 0))) << "the last grader";
  EXPECT_TRUE(inView(place(lastRow, lastColumn))) << "the far cell";
  EXPECT_EQ(place(0, lastColumn).get_x(), place(lastRow, lastColumn).get_x())
      << "the heading over its cells";
  EXPECT_EQ(place(lastRow, 0).get_y(), place(lastRow, lastColumn).get_y())
      << "the grader beside their cells";
  EXPECT_LT(place(0, 2).get_x(), shown.get_x() + place(0, 0).get_width())
      << "the first assignment's heading scrolled away with its cells";
  report.namesFrame().set_size_request(-1, -1);
  table.set_margin_end(0);
}

// The report's workload table on screen, exported through the chooser as CSV: the file holds the
// screen's figures; saving again over it asks first, and "Cancel" leaves it as it was.
TEST_F(StaffAndAssignmentsTest, TheWorkloadTableAndItsCsv) {
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  state().setStudentGrading("118", StudentGrading("3101", testing::kMe), "3101");
  state().setGrading("9002", "118", AssignmentGrading("9002", Grading::byStudent));
  ASSERT_TRUE(waitUntilQuietGui());
  testing::await(state().getUngraded("118"));
  root().context().now = [] { return *DateTime::parseIso8601("2026-12-10T00:00:00Z"); };
  coursePage_->staff().reportButton().clicked();
  ReportPage* report = top<ReportPage>();
  ASSERT_NE(report, nullptr);
  const WorkloadTable& table = report->workload();
  EXPECT_EQ(table.columns,
            (std::vector<std::string>{"Binary heap", "Hash tables", "Team project"}));
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(report->workloadCell(0, 2), "Binary heap");
  EXPECT_EQ(report->workloadCell(1, 0), "Dana Whitfield");
  EXPECT_EQ(report->workloadCell(1, 1), "1 student\n0 groups");
  EXPECT_EQ(report->workloadCell(1, 3), "0 waiting of 1");
  EXPECT_EQ(report->workloadCell(3, 0), "Ravi Menon");
  EXPECT_EQ(report->workloadCell(3, 2), "8 waiting of 8\noldest 8 days");
  testing::drainMainLoop(std::chrono::milliseconds(200));
  testing::onScreen(window())->save("/tmp/gradeloom-workload.png", "png");
  expectHeadingsStayInView(*report);

  testing::clickOn(window(), report->exportCsvButton());
  ASSERT_TRUE(runUntil([] { return openChooser() != nullptr; }));
  Gtk::Window* chooser = openChooser();
  const std::string path = documentsDir() + "/Data Structures (Fall) workload 2026-12-10.csv";
  ASSERT_TRUE(runUntil([&] { return chosenName(*chooser) == Glib::path_get_basename(path); }));
  testing::clickOn(*chooser, chooserButton(*chooser, GTK_RESPONSE_ACCEPT));
  ASSERT_TRUE(runUntil([&] { return Glib::file_test(path, Glib::FILE_TEST_EXISTS); }));
  ASSERT_TRUE(runUntil([&] { return root().toast().text() == "Workload exported"; }));
  EXPECT_EQ(root().toast().detailOf("Workload exported"), path);
  const std::string written = Glib::file_get_contents(path);
  const auto rows = csvRows(written);
  ASSERT_EQ(rows.size(), 4u) << written;
  EXPECT_EQ(rows[0][3], "Binary heap: held");
  // Each row's figures are what its cells on the screen say.
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(rows[r][0], report->workloadCell(r, 0));
    for (int c = 0; c < 4; ++c) {
      const auto& f = rows[r];
      const std::size_t at = 3 + 3 * static_cast<std::size_t>(c);
      const std::string shown = report->workloadCell(r, c + 2);
      // Nothing held and nothing waiting: a dash.
      if (f[at] == "0" && f[at + 1] == "0") {
        EXPECT_EQ(shown, "\u2014") << "row " << r << ", column " << c;
        continue;
      }
      EXPECT_EQ(shown.substr(0, shown.find('\n')), f[at + 1] + " waiting of " + f[at])
          << "row " << r << ", column " << c;
      EXPECT_EQ(shown.find("oldest") != std::string::npos, !f[at + 2].empty());
    }
  }

  // Again, over the same file, after a change: the chooser asks, and Cancel keeps the file.
  state().setStudentGrading("118", StudentGrading("3102", testing::kMe), "3102");
  ASSERT_TRUE(runUntil([&] { return report->workload().rows[0].students == 2; }));
  bool asked = false;
  // The question runs its own loop inside the chooser's button: answered from there.
  sigc::connection answer = Glib::signal_timeout().connect(
      [&asked] {
        for (Gtk::Window* window : Gtk::Window::list_toplevels())
          if (GTK_IS_MESSAGE_DIALOG(window->gobj()) && window->get_mapped()) {
            asked = true;
            gtk_dialog_response(GTK_DIALOG(window->gobj()), GTK_RESPONSE_CANCEL);
            return false;
          }
        return true;
      },
      50);
  // The message over the buttons goes after its time, as a user waits for it.
  clock().advance(8000);
  ASSERT_TRUE(runUntil([&] { return !root().toast().get_child_revealed(); }));
  testing::clickOn(window(), report->exportCsvButton());
  ASSERT_TRUE(runUntil([] { return openChooser() != nullptr; }));
  chooser = openChooser();
  ASSERT_TRUE(runUntil([&] { return chosenName(*chooser) == Glib::path_get_basename(path); }));
  testing::clickOn(*chooser, chooserButton(*chooser, GTK_RESPONSE_ACCEPT));
  ASSERT_TRUE(runUntil([&] { return asked; }));
  answer.disconnect();
  ASSERT_TRUE(openChooser() != nullptr) << "still choosing";
  testing::clickOn(*chooser, chooserButton(*chooser, GTK_RESPONSE_CANCEL));
  ASSERT_TRUE(runUntil([] { return openChooser() == nullptr; }));
  EXPECT_EQ(Glib::file_get_contents(path), written) << "not replaced";

  // "Save As…": the report as a PDF, named for the course and the day, where chosen.
  testing::clickOn(window(), report->saveAsButton());
  ASSERT_TRUE(runUntil([] { return openChooser() != nullptr; }));
  chooser = openChooser();
  const std::string pdf = documentsDir() + "/Data Structures (Fall) report 2026-12-10.pdf";
  ASSERT_TRUE(runUntil([&] { return chosenName(*chooser) == Glib::path_get_basename(pdf); }));
  testing::clickOn(*chooser, chooserButton(*chooser, GTK_RESPONSE_ACCEPT));
  ASSERT_TRUE(runUntil([&] { return root().toast().detailOf("Report saved") == pdf; }));
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("Report for Course Data Structures (Fall)"), std::string::npos) << text;
  // The screen's figures, in the same row and order.
  const std::string ravisRow = lineWith(text, "Ravi Menon", text.find("Workload"));
  const std::size_t held = ravisRow.find("0 students");
  const std::size_t waiting = ravisRow.find("8 waiting of 8");
  EXPECT_TRUE(held != std::string::npos && waiting != std::string::npos && held < waiting) << text;
}

// A list is one Tab stop: one Tab leaves the 16-row queue, Shift+Tab comes back to the row that
// had the keyboard, the arrows move inside; the claimed items, plain texts, take no focus.
TEST_F(StaffAndAssignmentsTest, AListIsOneTabStop) {
  StaffPage* staffPage = openSixteenRowQueue();
  ASSERT_NE(staffPage, nullptr);
  ASSERT_EQ(staffPage->queue().size(), 16u);
  auto& list = testing::find<Gtk::ListBox>(*staffPage, "grading-queue");
  ASSERT_TRUE(runUntil([&] { return list.get_mapped(); }));
  testing::drainMainLoop(std::chrono::milliseconds(200));
  auto focusIn = [&](Gtk::Widget& widget) {
    Gtk::Widget* focus = window().get_focus();
    return focus && (focus == &widget || focus->is_ancestor(widget));
  };
  for (int presses = 0; presses < 20 && !focusIn(list); ++presses)
    testing::typeKeys(window(), {"Tab"});
  ASSERT_TRUE(focusIn(list));
  testing::typeKeys(window(), {"Down", "Down"});
  Gtk::ListBoxRow* third = list.get_row_at_index(2);
  ASSERT_TRUE(runUntil([&] { return third->has_focus(); })) << "the arrows move inside";
  testing::typeKeys(window(), {"Tab"});
  ASSERT_TRUE(runUntil([&] { return !focusIn(list); })) << "one Tab leaves the list";
  testing::typeKeys(window(), {"shift+Tab"});
  EXPECT_TRUE(runUntil([&] { return third->has_focus(); })) << "back at the row it left";

  // Round the page: each Tab stop once, none inside a list of claimed items.
  auto inPlainText = [&] {
    for (Gtk::Widget* w = window().get_focus(); w; w = w->get_parent())
      if (dynamic_cast<PlainTextList*>(w)) return true;
    return false;
  };
  ASSERT_FALSE(staffPage->claimed().assignments.empty());
  int presses = 0;
  do {
    testing::typeKeys(window(), {"Tab"});
    EXPECT_FALSE(inPlainText()) << "a claimed item took the focus";
  } while (++presses < 40 && !third->has_focus());
  EXPECT_TRUE(third->has_focus()) << "Tab comes round to the list again";
  EXPECT_LT(presses, 15) << "a list's rows are not Tab stops";
}

// A row goes above the focused row and one moves within its assignment above it: the focused
// row keeps the focus and is drawn where it was.
TEST_F(StaffAndAssignmentsTest, ARefreshKeepsTheFocusedRowFocusedWhereItWas) {
  StaffPage* staffPage = openSixteenRowQueue();
  ASSERT_NE(staffPage, nullptr);
  ASSERT_EQ(staffPage->queue().size(), 16u);
  auto& list = testing::find<Gtk::ListBox>(*staffPage, "grading-queue");
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(list.get_parent()->get_parent());
  ASSERT_NE(scroller, nullptr);
  ASSERT_TRUE(runUntil([&] { return list.get_mapped(); }));
  testing::drainMainLoop(std::chrono::milliseconds(300));
  // 3102's second homework, scrolled to the middle of the view and focused by the keyboard.
  Gtk::ListBoxRow* focused = list.get_row_at_index(9);
  ASSERT_EQ(staffPage->queue()[9].assignmentId + "/" + staffPage->queue()[9].studentId,
            "9002/3102");
  Glib::RefPtr<Gtk::Adjustment> scroll = scroller->get_vadjustment();
  ASSERT_GT(scroll->get_upper(), scroll->get_page_size() + 200) << "the queue scrolls";
  scroll->set_value(focused->get_allocation().get_y() - scroll->get_page_size() / 2);
  list.get_row_at_index(8)->grab_focus();
  testing::typeKeys(window(), {"Down"});
  ASSERT_TRUE(runUntil([&] { return focused->has_focus(); }));
  testing::drainMainLoop(std::chrono::milliseconds(300));
  auto drawnAt = [&] {
    int x = 0, y = 0;
    focused->translate_coordinates(window(), 0, 0, x, y);
    return y;
  };
  // The row as the screen shows it, left of where the scroll bar is drawn over it.
  auto rowPixels = [&] {
    const Gtk::Allocation row = focused->get_allocation();
    const int width = row.get_width() - 16;
    int x = 0, y = 0;
    focused->translate_coordinates(window(), 0, 0, x, y);
    Glib::RefPtr<Gdk::Pixbuf> screen = testing::onScreen(window());
    std::string pixels;
    const auto* data = reinterpret_cast<const char*>(screen->get_pixels());
    const std::ptrdiff_t stride = screen->get_rowstride();
    const std::ptrdiff_t channels = screen->get_n_channels();
    for (std::ptrdiff_t line = y; line < y + row.get_height(); ++line)
      pixels.append(data + line * stride + x * channels,
                    static_cast<std::size_t>(width * channels));
    return pixels;
  };
  const int before = drawnAt();
  const std::string pixelsBefore = rowPixels();

  sim().gradeSubmission("118", 700201);  // 3101's first homework, at the top
  sim().submit("118", canvas_sim::records::submission(700203, 9001, 3102, "", nullptr));
  testing::typeKeys(window(), {"ctrl+r"});
  ASSERT_TRUE(runUntil([&] {
    return staffPage->queue().size() == 15u && staffPage->queue()[6].studentId == "3102";
  })) << "sent again: last of its assignment";
  testing::drainMainLoop(std::chrono::milliseconds(300));
  EXPECT_EQ(list.get_row_at_index(8), focused) << "the same row, one place up";
  EXPECT_TRUE(focused->has_focus());
  EXPECT_EQ(drawnAt(), before) << "drawn where it was";
  EXPECT_TRUE(rowPixels() == pixelsBefore) << "the screen shows it there";
}

// A member with nothing waiting and no claims: both lists say so instead of showing blank boxes.
TEST_F(StaffAndAssignmentsTest, EmptyListsSaySo) {
  StaffPage* staffPage = openQueueOf("1001");
  ASSERT_NE(staffPage, nullptr);
  ASSERT_TRUE(runUntil([&] { return staffPage->get_mapped(); }));
  EXPECT_TRUE(staffPage->queue().empty());
  EXPECT_TRUE(runUntil([&] { return testing::showsLabel(*staffPage, "Nothing waiting"); }));
  EXPECT_TRUE(testing::showsLabel(*staffPage, "No claims yet"));

  state().setStudentGrading("118", StudentGrading("3101", "1001"), "3101");
  ASSERT_TRUE(runUntil([&] { return !staffPage->claimed().students.empty(); }));
  testing::drainMainLoop(std::chrono::milliseconds(100));
  EXPECT_FALSE(testing::showsLabel(*staffPage, "No claims yet"));
}

// Grading in the browser, another program's window, and coming back to the window refreshes
// the queue, on each return while one grades student after student there; a return within 15 s
// of the last refresh refreshes at the end of those 15 s.
TEST_F(StaffAndAssignmentsTest, BackFromTheBrowserTheQueueIsRefreshed) {
  testing::installBrowser("Grading page");
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  StaffPage* staffPage = openQueueOf("2412");
  ASSERT_NE(staffPage, nullptr);
  ASSERT_TRUE(runUntil([&] { return staffPage->get_mapped() && window().is_active(); }));
  testing::drainMainLoop(std::chrono::milliseconds(300));
  auto waiting = [&](const std::string& studentId) { return queued(*staffPage, studentId); };
  const std::string listings = "/api/v1/courses/118/students/submissions";
  const auto listed = [&] { return sim().requestsTo(listings).size(); };
  // The user leaves for another program's window and comes back by its title bar.
  auto awayAndBack = [&](testing::OtherProgramWindow& other, long long gradedThere,
                         unsigned awayMs) {
    other.activate();
    ASSERT_TRUE(runUntil([&] { return !window().is_active(); }));
    if (gradedThere) sim().gradeSubmission("118", gradedThere);
    clock().advance(awayMs);
    testing::clickTitleBar(window());
    ASSERT_TRUE(runUntil([&] { return window().is_active(); }));
  };

  {
    testing::OtherProgramWindow elsewhere = [] {
      return testing::OtherProgramWindow::start("Elsewhere");
    }();
    sim().clearRequests();
    ASSERT_NO_FATAL_FAILURE(awayAndBack(elsewhere, 0, 20000));
    ASSERT_TRUE(runUntil([&] { return !state().busy(); }));
    testing::drainMainLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(listed(), 0u) << "no grading page was opened";
  }

  Gtk::ListBox& list = find<Gtk::ListBox>(*staffPage, "grading-queue");
  testing::clickOn(window(), *list.get_row_at_index(0));
  testing::OtherProgramWindow browser("Grading page");
  sim().clearRequests();
  ASSERT_NO_FATAL_FAILURE(awayAndBack(browser, 700201, 6000));  // 3101's, back after 6 s
  ASSERT_TRUE(runUntil([&] { return !waiting("3101") && !state().busy(); }));
  EXPECT_EQ(listed(), 2u) << "one refresh";

  sim().clearRequests();
  ASSERT_NO_FATAL_FAILURE(awayAndBack(browser, 700203, 10000));  // 3102's, back 10 s later
  ASSERT_TRUE(runUntil([&] { return !state().busy(); }));
  testing::drainMainLoop(std::chrono::milliseconds(200));
  EXPECT_EQ(listed(), 0u) << "not within 15 s of the last refresh";
  EXPECT_TRUE(waiting("3102"));
  clock().advance(5000);
  ASSERT_TRUE(runUntil([&] { return !waiting("3102") && !state().busy(); }))
      << "refreshed at the end of the 15 s";
  EXPECT_EQ(listed(), 2u);
}

}  // namespace
}  // namespace gradeloom
